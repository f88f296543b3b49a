// The game with broken resources: each file of the resource list is taken away (or cut short,
// or replaced by garbage) in a copy of the cooked resource folder, the game is played where it
// uses that file, and it must go on running, end cleanly and name the file exactly once on
// standard error.
//
// Which files, on which road:
// - every file of every figure (atlas, skeleton, picture), one launch per file, played until
//   that figure's turn has come (the scene sends the next one when it cannot be shown);
// - every tile-puzzle picture, one launch per file, played until it comes up; the second
//   pictures of each scene together, played through every picture of the scene;
// - the other pictures of each scene folder together, on a short visit to the scene;
// - the memory figures of each scene together, on one board (the figures it deals);
// - the opening's pictures, sounds and the title's font; the game menu's pictures and font;
//   the scenes' buttons; the celebration's balloons, sparkles and sounds; the tile puzzle's and the
//   memory game's pictures and sounds; each scene's music and its figures' voices: each group
//   together, on a road that uses all of it (the memory game's chance sounds: at most once);
// - broken files: a picture, a tile-puzzle picture, a sound, an atlas and a skeleton, cut
//   short and replaced by garbage.
// A last test checks that every file of the list is damaged by some case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "e2e/automation_client.hpp"
#include "e2e/play_steps.hpp"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

enum class Road {
  Opening,      // the word mark, the title, the main menu and its options
  SceneVisit,   // a silhouette puzzle scene until its first figure has come
  UntilFigure,  // a silhouette puzzle played until the figure `until` has come
  WholeScene,   // a silhouette puzzle played to its celebration
  GameMenu,     // the game menu
  TilePuzzle,   // the tile puzzle at six tiles, picture after picture, until `until` came
                // (or, without `until`, every picture of the scene once)
  Memory,       // one board of the memory game
};

enum class Damage { Removed, Truncated, Garbage };

// Which of the damaged files the game must name: all of them; those the road showed (the
// memory game deals a few of a scene's figures); or any of them, at most once each (sounds that
// the game plays by chance).
enum class Naming { Every, Shown, AtMostOnce };

struct BadCase {
  std::string label;
  std::vector<std::string> files;  // relative to the resource folder
  Road road;
  int scene = 1;
  std::string until;
  Damage damage = Damage::Removed;
  Naming naming = Naming::Every;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.label;
}

std::vector<std::string> resourceList() {
  std::vector<std::string> files;
  std::ifstream in(std::string(WOMBALOO_SOURCE_DIR) + "/assets/resources.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    files.push_back(line.substr(0, line.find(' ')));
  }
  return files;
}

std::string labelOf(std::string s) {
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

int sceneOfFolder(const std::string& file) {
  if (file.rfind("escena", 0) == 0) return file[6] - '0';
  if (file.rfind("figuras/", 0) == 0) return file[8] - '0';
  return 0;
}

// The scene's figures that arrive in its silhouette puzzle.
bool isPuzzleFigure(int scene, const std::string& name) {
  return placeOf(scene, name) != nullptr;
}

std::vector<BadCase> allCases() {
  std::vector<BadCase> cases;
  const auto files = resourceList();
  std::map<int, std::vector<std::string>> scenePictures, secondPictures, memoryFigures;
  std::vector<std::string> opening;
  for (const auto& f : files) {
    const fs::path p(f);
    const int scene = sceneOfFolder(f);
    const auto parts = std::distance(p.begin(), p.end());
    if (scene && f.rfind("escena", 0) == 0 && parts == 3) {
      // A figure's own file.
      const std::string figure = p.parent_path().filename();
      if (isPuzzleFigure(scene, figure))
        cases.push_back({labelOf(f), {f}, Road::UntilFigure, scene, figure});
      else
        cases.push_back({labelOf(f), {f}, Road::SceneVisit, scene});
    } else if (scene && f.rfind("escena", 0) == 0) {
      const std::string name = p.filename();
      if (name.rfind("puzzle", 0) == 0 && name.find("b.jpg") != std::string::npos)
        secondPictures[scene].push_back(f);
      else if (name.rfind("puzzle", 0) == 0)
        cases.push_back({labelOf(f), {f}, Road::TilePuzzle, scene, f});
      else
        scenePictures[scene].push_back(f);
    } else if (scene) {
      memoryFigures[scene].push_back(f);
    } else if (f.rfind("splash/", 0) == 0) {
      // The title figure's files, one at a time: without its atlas it reads nothing more.
      cases.push_back({labelOf(f), {f}, Road::Opening});
    } else if (f.rfind("logo/", 0) == 0) {
      opening.push_back(f);
    }
  }
  for (auto& [scene, list] : scenePictures)
    cases.push_back(
        {"escena" + std::to_string(scene) + "_pictures", list, Road::SceneVisit, scene});
  for (auto& [scene, list] : secondPictures)
    cases.push_back(
        {"escena" + std::to_string(scene) + "_second_pictures", list, Road::TilePuzzle, scene});
  for (auto& [scene, list] : memoryFigures)
    cases.push_back({"figuras_" + std::to_string(scene), list, Road::Memory, scene, "",
                     Damage::Removed, Naming::Shown});
  cases.push_back({"opening", opening, Road::Opening});

  // What the scenes share, in groups that one road uses together.
  auto all = [](const std::string& stem, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(stem + std::to_string(i) + ".png");
    return out;
  };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string firstPicture = "*";  // the tile puzzle's first picture is enough
  cases.push_back(
      {"opening_images",
       join(all("images/puz", 1, 7),
            {"images/background.png", "images/slot.png", "images/bplay.png", "images/pin.png",
             "images/hojas.png", "images/bsettings.png", "images/bsettingsp.png",
             "images/marco_opciones.png", "images/tucan.png", "images/abeja.png",
             "images/bclose.png", "images/bclosep.png", "images/bexit.png", "images/bexitp.png",
             "images/brate.png", "images/bratep.png", "images/bmusica.png", "images/bsonido.png",
             "title.otf"}),
       Road::Opening});
  cases.push_back({"opening_sounds",
                   {"mp3/logokivarn.mp3", "mp3/trex.mp3", "mp3/wombaloo.mp3", "mp3/intro.mp3",
                    "mp3/soundgo.mp3", "mp3/button.mp3"},
                   Road::Opening});
  cases.push_back({"game_menu_images",
                   {"images/fondo.png", "images/bpuzzles.png", "images/bmemoria.png",
                    "images/bhome.png", "images/bhomep.png", "images/bplay.png", "font.otf"},
                   Road::GameMenu});
  cases.push_back(
      {"scene_buttons_and_arrival",
       {"bhome.png", "bhomep.png", "images/bpuzzle.png", "images/bpuzzlep.png", "mp3/new.mp3"},
       Road::SceneVisit,
       1});
  cases.push_back({"celebration",
                   join(join(all("images/globo", 1, 6), all("brillo", 1, 4)),
                        {"mp3/win.mp3", "mp3/balloon_infla.mp3", "mp3/yeah.mp3"}),
                   Road::WholeScene, 1});
  cases.push_back(
      {"tile_puzzle_files",
       {"images/bordemosaico.png", "images/boton.png", "images/botonp.png", "mp3/switch.mp3",
        "mp3/coloca3.mp3", "mp3/aplausos1.mp3", "mp3/win1.mp3", "mp3/positive1.mp3"},
       Road::TilePuzzle,
       1,
       firstPicture});
  // A missing card back makes the game try the other styles: all four are looked for.
  cases.push_back({"memory_files",
                   join(join(all("images/reves", 1, 4), all("particle", 0, 7)),
                        {"images/carta.png", "mp3/click2.mp3", "mp3/pop2.mp3", "mp3/aplausos1.mp3",
                         "mp3/win1.mp3"}),
                   Road::Memory, 1});
  // Which of these a board plays is chance.
  cases.push_back({"memory_chance_sounds",
                   {"mp3/wrong3.mp3", "mp3/wrong5.mp3", "mp3/wrong6.mp3", "mp3/confirm1.mp3",
                    "mp3/confirm2.mp3", "mp3/confirm3.mp3", "mp3/balloon_explota.mp3"},
                   Road::Memory,
                   1,
                   "",
                   Damage::Removed,
                   Naming::AtMostOnce});
  const std::map<int, std::vector<std::string>> music = {{1, {"mp3/ambiente1.mp3"}},
                                                         {2, {"mp3/granja.mp3"}},
                                                         {3, {"mp3/espacio.mp3"}},
                                                         {4, {"mp3/submarino.mp3"}},
                                                         {5, {"mp3/selva.mp3", "mp3/jungla.mp3"}},
                                                         {6, {"mp3/bosque.mp3"}},
                                                         {7, {"mp3/bosque.mp3", "mp3/safari.mp3"}}};
  for (const auto& scene : sceneCatalogue()) {
    cases.push_back({"music_" + std::to_string(scene.scene), music.at(scene.scene),
                     Road::SceneVisit, scene.scene});
    std::vector<std::string> voices;
    for (const auto& place : scene.places) voices.push_back("mp3/" + place.name + ".mp3");
    cases.push_back(
        {"voices_" + std::to_string(scene.scene), voices, Road::WholeScene, scene.scene});
  }

  // Files that are there but broken: cut short, or garbage.
  const std::vector<std::pair<BadCase, std::string>> broken = {
      {{"", {"escena1/fondo_1.png"}, Road::SceneVisit, 1}, "png"},
      {{"", {"escena1/puzzle2.jpg"}, Road::TilePuzzle, 1, "escena1/puzzle2.jpg"}, "jpg"},
      {{"", {"mp3/ambiente1.mp3"}, Road::SceneVisit, 1}, "mp3"},
      {{"", {"escena1/trex/trex.atlas"}, Road::UntilFigure, 1, "trex"}, "atlas"},
      {{"", {"escena1/trex/trex.json"}, Road::UntilFigure, 1, "trex"}, "json"},
  };
  for (const auto& [base, kind] : broken)
    for (Damage d : {Damage::Truncated, Damage::Garbage}) {
      BadCase c = base;
      c.damage = d;
      c.label = std::string(d == Damage::Truncated ? "truncated_" : "garbage_") + kind;
      cases.push_back(c);
    }
  return cases;
}

// A copy of the cooked resource folder made of links, to be damaged freely.
class ResourceCopy {
 public:
  explicit ResourceCopy(const std::string& name)
      : dir_(fs::path(::testing::TempDir()) /
             ("bad_files_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    const fs::path from(WOMBALOO_RESOURCES);
    for (const auto& e : fs::recursive_directory_iterator(from)) {
      const fs::path to = dir_ / fs::relative(e.path(), from);
      if (e.is_directory())
        fs::create_directories(to);
      else {
        fs::create_directories(to.parent_path());
        fs::create_symlink(fs::canonical(e.path()), to);
      }
    }
  }
  ~ResourceCopy() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }

  void damage(const std::string& file, Damage how) {
    const fs::path p = dir_ / file;
    std::string bytes;
    if (how == Damage::Truncated) {
      std::ifstream in(fs::canonical(p), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      bytes = s.str().substr(0, s.str().size() / 3);
    } else if (how == Damage::Garbage) {
      unsigned x = 12345;
      for (int i = 0; i < 5000; ++i)
        bytes.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 16));
    }
    fs::remove(p);
    if (how != Damage::Removed) std::ofstream(p, std::ios::binary) << bytes;
  }

 private:
  fs::path dir_;
};

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Plays the road; returns the files the road showed (for roads that cannot know in advance).
std::set<std::string> playRoad(AutomationClient& game, const BadCase& c) {
  std::set<std::string> shown;
  const std::string puzzle = "puzzle" + std::to_string(c.scene);
  switch (c.road) {
    case Road::Opening:
      game.advance(10500);
      EXPECT_EQ(game.state()["scene"], "intro");
      game.pressBack();  // the options over the main menu
      game.advance(800);
      EXPECT_EQ(game.state()["overlay"], "exitmenu");
      break;
    case Road::SceneVisit:
      game.advance(3500);
      EXPECT_EQ(game.state()["scene"], puzzle);
      break;
    case Road::UntilFigure:
      for (int i = 0; i < 8; ++i) {
        std::string name;
        const bool placed = placeWaitingFigure(game, c.scene, &name);
        if (name == c.until || !placed) break;
      }
      game.advance(1000);
      EXPECT_EQ(game.state()["scene"], puzzle);
      break;
    case Road::WholeScene:
      playSilhouettes(game, c.scene);
      break;
    case Road::GameMenu:
      game.advance(1000);
      EXPECT_EQ(game.state()["scene"], "menujuego");
      break;
    case Road::TilePuzzle: {
      game.advance(500);
      tapButton(game, puzzle, "images/bpuzzle.png");
      if (!game.waitForScene("menujuego", 2000)) break;
      tapButton(game, "menujuego", "images/bpuzzles.png");
      if (!chooseLevel(game, 1)) break;
      std::size_t pictures = 0;  // one per figure of the scene
      for (const auto& s : sceneCatalogue())
        if (s.scene == c.scene) pictures = s.places.size();
      for (std::size_t k = 0; k < pictures; ++k) {
        std::string picture;
        const bool solved = solvePicture(game, &picture);
        shown.insert(picture);
        if (!solved || picture == c.until || c.until == "*") break;
        // The figure's show runs its course before the next picture.
        if (!game.waitForOverlay("", 9000)) break;
      }
      game.advance(9000);  // the last figure's show, with its second picture
      EXPECT_EQ(game.state()["scene"], "mosaicos");
      break;
    }
    case Road::Memory:
      game.advance(500);
      tapButton(game, puzzle, "images/bpuzzle.png");
      if (!game.waitForScene("menujuego", 2000)) break;
      tapButton(game, "menujuego", "images/bmemoria.png");
      playMemoryBoard(game, &shown);
      EXPECT_EQ(game.state()["scene"], "parejas");
      break;
  }
  return shown;
}

class BadFiles : public ::testing::TestWithParam<BadCase> {
 protected:
  void SetUp() override { setLenient(true); }
  void TearDown() override { setLenient(false); }
};

TEST_P(BadFiles, TheGameGoesOnAndNamesTheFileOnce) {
  const BadCase& c = GetParam();
  ResourceCopy copy(c.label);
  for (const auto& f : c.files) {
    ASSERT_TRUE(fs::exists(copy.dir() / f) || fs::is_symlink(copy.dir() / f))
        << f << " is not in the cooked resources";
    copy.damage(f, c.damage);
  }
  std::vector<std::string> start;
  const std::string puzzle = "puzzle" + std::to_string(c.scene);
  if (c.road == Road::GameMenu)
    start = {"--scene", "menujuego"};
  else if (c.road != Road::Opening)
    start = {"--scene", puzzle};
  start.insert(start.end(), {"--screenshots", copy.dir().string()});
  AutomationClient game({.seed = 7, .resources = copy.dir().string(), .extraArgs = start});
  std::set<std::string> shown;
  try {
    shown = playRoad(game, c);
    // A picture of the last frame: text and everything else drawn, with the damaged files.
    const std::string shot = (copy.dir() / "last_frame.png").string();
    game.ask({{"cmd", "screenshot"}, {"path", shot}});
    EXPECT_EQ(game.quit(), 0);
  } catch (const std::exception& e) {
    FAIL() << "the game broke: " << e.what();
  }
  const std::string errors = game.errorOutput();
  for (const auto& f : c.files) {
    const std::string path = (copy.dir() / f).string();
    const int n = countOf(errors, path);
    if (c.naming == Naming::Every || (c.naming == Naming::Shown && shown.count(f)))
      EXPECT_EQ(n, 1) << f << " is named " << n << " times on standard error";
    else
      EXPECT_LE(n, 1) << f << " is named " << n << " times on standard error";
  }
  if (c.naming == Naming::Shown) {
    EXPECT_FALSE(shown.empty()) << "the road showed none of them";
  }
}

TEST(BadFilesCoverage, EveryListedFileIsDamagedInSomeCase) {
  std::set<std::string> damaged;
  for (const auto& c : allCases()) damaged.insert(c.files.begin(), c.files.end());
  for (const auto& f : resourceList()) EXPECT_TRUE(damaged.count(f)) << f << " is never damaged";
}

INSTANTIATE_TEST_SUITE_P(Resources, BadFiles, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           return info.param.label;
                         });

}  // namespace
