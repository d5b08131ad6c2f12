#include "platform/config_files.h"

#include "platform/plain_text.h"
#include "platform/runtime_error.h"

// The system folder comes from the build: CMake's sysconfdir, so /etc for the
// package and PREFIX/etc for an install elsewhere.
#ifndef EST_SYSTEM_CONFIG_DIR
#define EST_SYSTEM_CONFIG_DIR "/etc/est1040"
#endif

namespace est {

namespace {

std::string Slashed(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace

std::string SystemConfigFolder() { return Slashed(EST_SYSTEM_CONFIG_DIR); }

std::vector<std::string> ConfigFolders(Env& env) {
  std::vector<std::string> folders{""};
  // As the XDG rule has it: a value that is empty or not an absolute path
  // is ignored, and the default is ~/.config.
  const std::optional<std::string> xdg = env.Variable("XDG_CONFIG_HOME");
  const std::optional<std::string> home = env.Variable("HOME");
  if (xdg && !xdg->empty() && (*xdg)[0] == '/')
    folders.push_back(Slashed(*xdg) + "est1040/");
  else if (home && !home->empty() && (*home)[0] == '/')
    folders.push_back(Slashed(*home) + ".config/est1040/");
  folders.push_back(SystemConfigFolder());
  return folders;
}

std::string ShownConfigFolders(Env& env) {
  const std::vector<std::string> folders = ConfigFolders(env);
  const std::optional<std::string> home = env.Variable("HOME");
  std::string homeSlashed = home && !home->empty() && *home != "/" ? Slashed(*home) : "";
  std::string shown;
  for (size_t i = 0; i < folders.size(); ++i) {
    std::string folder = folders[i].empty() ? "./" : folders[i];
    if (!homeSlashed.empty() && folder.starts_with(homeSlashed))
      folder = "~/" + folder.substr(homeSlashed.size());
    if (i > 0) shown += i + 1 == folders.size() ? " or " : ", ";
    shown += folder;
  }
  return shown;
}

bool NotThere(int err) { return err == ENOENT || err == ENOTDIR; }

std::unique_ptr<LineSource> OpenConfigFile(Env& env, const std::string& name, std::string* path) {
  for (const std::string& folder : ConfigFolders(env)) {
    try {
      std::unique_ptr<LineSource> source = env.OpenRead(folder + name);
      if (path) *path = folder + name;
      return source;
    } catch (const RuntimeError& e) {
      // The error numbers of ENOENT and ENOTDIR.
      if (e.number() != errnum::kFileNotFound && e.number() != errnum::kPathNotFound) throw;
    }
  }
  throw RuntimeError(errnum::kFileNotFound, name + " not found in " + ShownConfigFolders(env));
}

std::string ReadSetting(Env& env, const std::string& variable, std::string_view key,
                        std::string_view fallback) {
  if (const std::optional<std::string> value = env.Variable(variable); value && !value->empty())
    return *value;
  for (const std::string& folder : ConfigFolders(env)) {
    try {
      std::unique_ptr<LineSource> lines = env.OpenRead(folder + kSettingsFile);
      std::string line;
      while (lines->ReadLine(line)) {
        const std::string_view text = Trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos || Trimmed(text.substr(0, eq)) != key) continue;
        const std::string_view value = Trimmed(text.substr(eq + 1));
        if (!value.empty()) return std::string(value);
      }
    } catch (const RuntimeError&) {
      // Not there, or not readable: the next folder decides.
    }
  }
  return std::string(fallback);
}

}  // namespace est
