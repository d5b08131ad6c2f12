// What a preparer and a colleague do to a shared folder, as fast as they
// can, for the shared-folder test: run as those users (setpriv), it saves,
// prints and reads the preparer's lines through the real Env, or swaps
// links under the folder's names.
//
//   office_helper work DIR SECONDS TAG [FORBIDDEN]
//                                        saves, print jobs, exports, custom.msg reads
//                                        and the tools' reads of both files
//                                        in DIR for SECONDS; prints "saves
//                                        N", "refused N DETAIL", and "read
//                                        FORBIDDEN N" when a read held it
//   office_helper swap DIR COUNT TARGET NAME...
//                                        COUNT rounds swapping a link to
//                                        TARGET in and out under each NAME
//   office_helper setting DIR            the support number est1040.conf sets
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "names/estimate_report.h"
#include "names/names.h"
#include "platform/config_files.h"
#include "platform/posix/posix_env.h"
#include "platform/runtime_error.h"
#include "record/client_record.h"

namespace {

// Everything `name` holds, as the tools read it (OpenInput) and as F8's
// report does (OpenRead).
std::string ReadBoth(est::Env& env, const std::string& name) {
  std::string all;
  int err = 0;
  if (auto in = env.OpenInput(name, err)) {
    char buf[65536];
    for (size_t n; (n = in->Read(buf, sizeof buf, err)) > 0;) all.append(buf, n);
  }
  auto lines = env.OpenRead(name);
  for (std::string line; lines->ReadLine(line);) all += line;
  return all;
}

int Work(const std::string& dir, int seconds, const std::string& tag,
         const std::string& forbidden) {
  if (::chdir(dir.c_str()) != 0) return 2;
  est::PosixEnv env;
  env.lockWait = std::chrono::milliseconds(20000);
  ::unsetenv("EST1040_PRINTER");
  est::ClientRecord rec;
  rec.rememberedText[est::field::ClientName] = tag;
  std::map<std::string, int> refused;
  unsigned saves = 0;
  unsigned count = 0;
  unsigned forbiddenReads = 0;
  // Each preparer's own export ("exann.dat" for ANN): in a sticky folder
  // only its owner may replace it.
  std::string exportName = "ex";
  for (char c : tag.substr(0, 3)) exportName += static_cast<char>(std::tolower(c));
  exportName += ".dat";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto attempt = [&](auto&& step) {
    try {
      step();
      return true;
    } catch (const est::RuntimeError& e) {
      ++refused[std::to_string(e.number()) + " " + e.detail()];
      return false;
    }
  };
  do {
    if (attempt([&] { est::SaveClient(env, rec, ++count); })) ++saves;
    attempt([&] {
      const est::PreparerLines lines = est::ReadPreparerLines(env);
      auto job = env.OpenPrinter();
      job->Write(tag + " " + lines[0] + "\r\n");
      job->Close();
      if (!forbidden.empty() && lines[0].find(forbidden) != std::string::npos) ++forbiddenReads;
    });
    // An export of F8: written beside the name, put in place over it.
    attempt([&] {
      auto exported = env.OpenWrite(exportName);
      exported->Write(tag + "\r\n");
      exported->Close();
    });
    for (const char* name : {"taxnames.dat", "taxclients.csv"}) {
      attempt([&] {
        if (!forbidden.empty() && ReadBoth(env, name).find(forbidden) != std::string::npos)
          ++forbiddenReads;
      });
    }
  } while (std::chrono::steady_clock::now() < end);
  std::cout << "saves " << saves << "\n";
  for (const auto& [detail, n] : refused) std::cout << "refused " << n << " " << detail << "\n";
  if (forbiddenReads > 0) std::cout << "read " << forbidden << " " << forbiddenReads << "\n";
  return 0;
}

int Swap(const std::string& dir, long count, const std::string& target,
         const std::vector<std::string>& names) {
  if (::chdir(dir.c_str()) != 0) return 2;
  const std::string tag = ".swap" + std::to_string(::getpid());
  for (const std::string& n : names)
    if (::symlink(target.c_str(), (n + tag).c_str()) != 0) return 2;
  long swaps = 0;
  for (long i = 0; i < count; ++i) {
    for (const std::string& n : names) {
      const std::string mine = n + tag;
      if (::renameat2(AT_FDCWD, mine.c_str(), AT_FDCWD, n.c_str(), RENAME_EXCHANGE) == 0) {
        ++swaps;
        ::renameat2(AT_FDCWD, mine.c_str(), AT_FDCWD, n.c_str(), RENAME_EXCHANGE);
      } else if (::symlink(target.c_str(), n.c_str()) == 0) {
        // Not there (or not to be moved, in a sticky folder): his link
        // planted for a moment where the preparer makes the file.
        ++swaps;
        ::unlink(n.c_str());
      }
    }
  }
  for (const std::string& n : names) ::unlink((n + tag).c_str());
  std::cout << "swaps " << swaps << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if ((a.size() == 4 || a.size() == 5) && a[0] == "work")
    return Work(a[1], std::atoi(a[2].c_str()), a[3], a.size() == 5 ? a[4] : "");
  if (a.size() >= 5 && a[0] == "swap")
    return Swap(a[1], std::atol(a[2].c_str()), a[3], {a.begin() + 4, a.end()});
  if (a.size() == 2 && a[0] == "setting") {
    if (::chdir(a[1].c_str()) != 0) return 2;
    est::PosixEnv env;
    std::cout << est::ReadSetting(env, "EST1040_SUPPORT", "support", "built-in") << "\n";
    return 0;
  }
  std::cerr << "usage: office_helper work DIR SECONDS TAG | swap DIR COUNT TARGET NAME... | "
               "setting DIR\n";
  return 2;
}
