// Every test program runs with HOME pointed at a fresh temporary folder, so nothing a test does
// (settings, the MIDI learn map, presets, takes) reads or writes the user's own files; and with
// TMPDIR pointed at a folder inside it, so a file or folder a test makes under a fixed name in the
// temporary folder is its own, never one of a program running beside it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
struct TemporaryHome
{
    TemporaryHome()
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/keld-test-home-XXXXXX";
        if (char* dir = mkdtemp (pattern.data()))
        {
            path = dir;
            setenv ("HOME", dir, 1);
            setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
            setenv ("XDG_MUSIC_DIR", (path + "/Music").c_str(), 1);
            const auto temporary = path + "/tmp";
            std::error_code ignored;
            if (std::filesystem::create_directory (temporary, ignored))
                setenv ("TMPDIR", temporary.c_str(), 1);
        }
    }

    ~TemporaryHome()
    {
        if (! path.empty() && std::getenv ("KELD_KEEP_TEST_HOME") == nullptr)
        {
            std::error_code ignored;
            std::filesystem::remove_all (path, ignored);
        }
    }

    std::string path;
};

TemporaryHome temporaryHome;
} // namespace
