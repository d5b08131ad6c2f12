// Where the preparer's own files are found: the current folder first, then
// the user's folder ($XDG_CONFIG_HOME/est1040/, by default
// ~/.config/est1040/), then the system's (/etc/est1040/ for the package,
// PREFIX/etc/est1040/ for an install under PREFIX). The first folder that
// has the file is the one used, so an office sets a file once for every
// user and a user or a data folder still overrides it. Everything is
// reached through the Env.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace est {

// The settings file, "key=value" lines, found in the same folders.
inline constexpr const char* kSettingsFile = "est1040.conf";

// The system's folder, fixed when the program is built ("/etc/est1040/").
std::string SystemConfigFolder();

// The folders in the order they are looked in: "" for the current folder,
// every other one ending in '/'.
std::vector<std::string> ConfigFolders(Env& env);

// The folders as the operator reads them, the home folder as "~":
// "./, ~/.config/est1040/ or /etc/est1040/".
std::string ShownConfigFolders(Env& env);

// Whether an open that failed with this errno value only says that the
// file is not in that folder (ENOENT, ENOTDIR).
bool NotThere(int err);

// Whether a settings file that was opened is passed over: one another user
// may have planted (FileOrigin), told on standard error once (Env::Notice).
bool PassedOver(Env& env, const std::string& path, const FileOrigin& origin);

// `name` from the first folder that has it (Env::OpenRead), passing over
// one that another user planted in a shared folder. Throws
// RuntimeError 53, "NAME not found in ./, ~/.config/est1040/ or ...", when
// none has it; a file that is there but cannot be read is that file's error.
// `path`, when given, receives the file's path ("custom.msg" when it is the
// current folder's).
std::unique_ptr<LineSource> OpenConfigFile(Env& env, const std::string& name,
                                           std::string* path = nullptr);

// A setting: the environment variable `variable` when it is set and not
// empty; else the value of the first line "key=value" (blanks around either
// side ignored; lines starting with '#' are comments) in the settings file
// of the first folder whose file sets `key`; else `fallback`. A settings
// file that cannot be read is passed over: a setting never stops the
// program.
std::string ReadSetting(Env& env, const std::string& variable, std::string_view key,
                        std::string_view fallback);

}  // namespace est
