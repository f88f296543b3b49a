// What the packages say about the game agrees with the game: the manual page lists every option
// that `--help` lists, and `--version`, the changelog and the software-centre listing name the
// same version.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "app/version.hpp"

namespace {

// Runs a shell command and returns its standard output, with the wait status from pclose in
// `status`. If the pipe cannot be opened `status` is left alone, which is why callers start it at
// -1: the check for 0 then fails.
std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// A file that cannot be opened reads as an empty string, which the callers notice as a failed
// search or as missing options.
std::string readSource(const std::string& relative) {
  std::ifstream in(std::string(WOMBALOO_SOURCE_DIR) + "/" + relative);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> optionsIn(const std::string& text) {
  std::set<std::string> options;
  // A name must start and end with a letter, so a dash or an equals sign after it is left out:
  // "--some-name=3" gives "--some-name". The set folds repeated mentions into one.
  const std::regex option("--[a-z][a-z-]*[a-z]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  return options;
}

TEST(Manual, ListsEveryOptionOfTheHelp) {
  int status = -1;
  const std::string help = run(std::string(WOMBALOO_BINARY) + " --help", &status);
  EXPECT_EQ(status, 0);
  const auto helpOptions = optionsIn(help);
  // Guards the loop below, which would pass without checking anything if the help came back empty.
  ASSERT_GE(helpOptions.size(), 10u) << help;
  // In the page's source a dash is written \- .
  const std::string page =
      std::regex_replace(readSource("packaging/wombaloo.6"), std::regex(R"(\\-)"), "-");
  const auto pageOptions = optionsIn(page);
  // The comparison goes one way: an option on the page that the help does not list is accepted.
  for (const auto& o : helpOptions)
    EXPECT_TRUE(pageOptions.count(o)) << o << " is in --help but not in packaging/wombaloo.6";
}

TEST(Manual, OneVersionEverywhere) {
  int status = -1;
  EXPECT_EQ(run(std::string(WOMBALOO_BINARY) + " --version", &status),
            std::string("wombaloo ") + game::kVersion + "\n");
  EXPECT_EQ(status, 0);
  std::smatch m;
  // The match object holds positions inside the searched text, so the changelog and the listing
  // are kept in named strings while m is read. The search stops at the first match, so an older
  // entry further down is not compared.
  const std::string changelog = readSource("packaging/changelog");
  ASSERT_TRUE(std::regex_search(changelog, m, std::regex(R"(^wombaloo \(([^)]+)\))")));
  EXPECT_EQ(m[1], game::kVersion) << "the newest entry of packaging/changelog";
  const std::string listing = readSource("packaging/org.wombaloo.wombaloo.metainfo.xml");
  // The raw string needs the delimiter re because the pattern itself contains a closing bracket
  // followed by a quote, which would end a plain one.
  ASSERT_TRUE(std::regex_search(listing, m, std::regex(R"re(<release version="([^"]+)")re")));
  EXPECT_EQ(m[1], game::kVersion) << "the newest release of the metainfo";
  const std::string page = readSource("packaging/wombaloo.6");
  EXPECT_NE(page.find(std::string("\"Wombaloo ") + game::kVersion + "\""), std::string::npos)
      << "the version in the manual page's title line";
}

}  // namespace
