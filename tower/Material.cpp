#include "tower/Material.h"

namespace keld::tarn
{
Material Material::makeDefault()
{
    Material m;
    m.town = { { 57, 60, 64 },   // Am
               { 53, 57, 60 },   // F
               { 48, 52, 55 },   // C
               { 55, 59, 62 } }; // G
    return m;
}
} // namespace keld::tarn
