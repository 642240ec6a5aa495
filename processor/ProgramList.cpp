#include "processor/ProgramList.h"

namespace keld::tarn
{
namespace
{
std::vector<Program> buildPrograms()
{
    const auto& tower = getFactoryPresets();
    const auto& harp = keld::rowandel::getFactoryPresets();

    std::vector<Program> list;
    list.reserve (tower.size() + harp.size());

    for (size_t i = 0; i < tower.size(); ++i)
        list.push_back ({ tower[i].name, "THE TOWER", (int) i, -1 });

    // Harp preset 0 is the harp's INIT; tower INIT already stands for the default sound.
    for (size_t i = 1; i < harp.size(); ++i)
        list.push_back ({ harp[i].name, harp[i].bank, -1, (int) i });

    jassert ((int) list.size() == numPrograms);
    return list;
}
} // namespace

const std::vector<Program>& getPrograms()
{
    static const std::vector<Program> programs = buildPrograms();
    return programs;
}
} // namespace keld::tarn
