// A few seconds of the names fuzz target, built here with clang's libFuzzer
// when clang is on the machine; skipped otherwise. `make fuzz` runs longer.
#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace est {
namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(NamesFuzzRun, ShortBoundedRunFindsNothing) {
  char tmpl[] = "/tmp/est1040-names-fuzz-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path tmp = tmpl;
  const fs::path root = fs::path(EST_TEST_DATA).parent_path().parent_path();
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      if (!dir.empty()) fs::remove_all(dir);
    }
  } cleanup{tmp};

  // Is there a clang that can link libFuzzer?
  {
    std::ofstream(tmp / "probe.cpp")
        << "#include <cstdint>\n#include <cstddef>\n"
           "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n";
    if (Shell("clang++ -fsanitize=fuzzer " + Quoted(tmp / "probe.cpp") + " -o " +
              Quoted(tmp / "probe") + " >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "clang++ with libFuzzer is not available";
  }

  std::string sources = Quoted(root / "fuzz" / "names_fuzz.cpp");
  for (const char* f :
       {"src/names/names_file.cpp", "src/names/names_reports.cpp", "src/platform/line_source.cpp"})
    sources += " " + Quoted(root / f);
  for (const auto& e : fs::directory_iterator(root / "src" / "textout"))
    if (e.path().extension() == ".cpp") sources += " " + Quoted(e.path());
  const fs::path fuzzer = tmp / "names_fuzz";
  ASSERT_EQ(Shell("clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address -I" + Quoted(root / "src") +
                  " " + sources + " -o " + Quoted(fuzzer) + " 2>" + Quoted(tmp / "build.log")),
            0)
      << "see " << tmp / "build.log";

  // The kept inputs are copied: libFuzzer adds to its first corpus folder.
  fs::create_directories(tmp / "corpus");
  for (const auto& e : fs::directory_iterator(fs::path(EST_TEST_DATA) / "fuzz" / "names"))
    fs::copy_file(e.path(), tmp / "corpus" / e.path().filename());
  const int status = Shell(
      Quoted(fuzzer) + " -max_total_time=3 -seed=1 -artifact_prefix=" + Quoted(tmp.string() + "/") +
      " " + Quoted(tmp / "corpus") + " >" + Quoted(tmp / "fuzz.log") + " 2>&1");
  if (status != 0) {
    Shell("tail -n 30 " + Quoted(tmp / "fuzz.log") + " >&2");
    cleanup.dir.clear();  // keep the failing input
  }
  EXPECT_EQ(status, 0) << "failing input kept in " << tmp;
}

}  // namespace
}  // namespace est
