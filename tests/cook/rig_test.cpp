// Reading rigs: broken rigs are refused with the file and the fault named; templates lend their
// timelines to bones the figure does not animate; durations survive into the skeleton.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cook/figure.hpp"

namespace fs = std::filesystem;

namespace {

// Writes rigs as JSON text into a scratch folder and checks the two stages that read them.
// cook::loadRig parses the rig and merges in its template from the rigs folder, refusing faults in
// bones, slots and layout; cook::skeletonJson then takes the loaded rig with its part boxes and
// refuses faults in the animations. The two table tests overwrite the same rig.json for each case
// and look for the file and the fault in the message. The last test follows one good rig through
// both stages.
class RigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cook_rig_" + std::to_string(::getpid()));
    // Creates the scratch folder and, inside it, the folder that the tests pass to loadRig for
    // templates.
    fs::create_directories(dir_ / "rigs");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  fs::path dir_;
};

// Only a fragment: callers add the braces, slots and animations around it. The root bone is not
// listed, yet slots elsewhere in these tests can name it.
const char* kGoodBones = R"("root": [0, 0], "bones": [{"name": "body", "pivot": [0, -10]},
  {"name": "head", "parent": "body", "pivot": [10, -20]}])";

}  // namespace

TEST_F(RigFiles, BrokenRigsNameTheFileAndTheFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The parent case shows that bones are read in order: a parent has to stand before its child in
  // the list. The last two cases have the wrong JSON type inside a list and must still give an
  // error that names the file.
  const Case cases[] = {
      {"{ not json", "broken JSON"},
      {R"({"bones": [], "slots": [{"part": "a", "bone": "root"}]})", "missing \"root\""},
      {R"({"root": [0], "slots": [{"part": "a", "bone": "root"}]})", "root: expected [x, y]"},
      {R"({"root": [0, 0], "bones": [{"name": "head", "parent": "body", "pivot": [0, 0]}],
           "slots": [{"part": "a", "bone": "root"}]})",
       "parent 'body' is not listed before it"},
      {R"({"root": [0, 0], "bones": [{"name": "body"}], "slots": []})", "missing \"pivot\""},
      {R"({"root": [0, 0], "slots": [{"part": "a", "bone": "leg"}]})", "no bone 'leg'"},
      {R"({"root": [0, 0], "slots": [{"part": "a", "bone": "root"}, {"part": "a", "bone": "root"}]})",
       "listed twice"},
      {R"({"root": [0, 0], "slots": [{"part": "a", "bone": "root"}], "layout": "sideways"})",
       "layout must be"},
      {R"({"root": [0, 0], "slots": [{"part": "a", "bone": "root"}], "silhouette": {"dx": 1}})",
       "needs \"dx\" and \"dy\""},
      {R"({"root": [0, 0], "slots": [{"part": "a", "bone": "root"}], "template": "nobody"})",
       "template 'nobody' not found"},
      {R"({"root": [0, 0], "bones": [[1, 2]], "slots": [{"part": "a", "bone": "root"}]})",
       "malformed rig"},
      {R"({"root": [0, 0], "slots": ["a"]})", "malformed rig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path file = write("rig.json", c.text);
    try {
      cook::loadRig(file, dir_ / "rigs");
      // Reached only if nothing was thrown. It records a failure and lets the loop go on to the
      // next case.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A path that does not exist must throw as well; only the type is checked here.
  EXPECT_THROW(cook::loadRig(dir_ / "missing.json", dir_), std::runtime_error);
}

TEST_F(RigFiles, BrokenAnimationsAreRefusedWhenTheSkeletonIsWritten) {
  struct Case {
    const char* animation;
    const char* message;
  };
  // A key is a time, the values of its timeline and an optional curve name. Rotate takes one
  // value, so [0, 0, 1, 2] is refused for its length and [0, 0, "bouncy"] for its curve. Times
  // must not go back, as from 0.5 to 0.2, nor pass the duration, as 2 does when it is 1.
  const Case cases[] = {
      {R"({"bones": {"head": {"rotate": [[0, 0]]}}})", "missing \"duration\""},
      {R"({"duration": 1, "bones": {"tail": {"rotate": [[0, 0]]}}})", "bone 'tail': no such bone"},
      {R"({"duration": 1, "bones": {"head": {"spin": [[0, 0]]}}})", "unknown timeline \"spin\""},
      {R"({"duration": 1, "bones": {"head": {"rotate": [[0, 0, 1, 2]]}}})",
       "expected [time, 1 value(s)"},
      {R"({"duration": 1, "bones": {"head": {"rotate": [[0.5, 0], [0.2, 1]]}}})", "time order"},
      {R"({"duration": 1, "bones": {"head": {"rotate": [[0, 0], [2, 1]]}}})",
       "outside 0 .. duration"},
      {R"({"duration": 1, "bones": {"head": {"rotate": [[0, 0, "bouncy"], [1, 1]]}}})",
       "unknown curve \"bouncy\""},
      {R"({"duration": 1, "slots": {"eye": {"attachment": [[0, "eye_shut"]]}}})",
       "'eye_shut' is not one of its parts"},
      {R"({"duration": 1, "slots": {"ear": {"attachment": [[0, null]]}}})",
       "slot 'ear': no such slot"},
      {R"({"duration": 1, "bones": {"head": {"rotate": {"time": 0}}}})", "expected a list of keys"},
      {R"({"duration": 1, "bones": {"head": {"rotate": [[0, 0], [1, [2]]]}}})",
       "expected a number"},
      {R"({"duration": 1, "bones": "head"})", "\"bones\" must be an object"},
      {R"({"duration": [1]})", "duration: expected a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation);
    const fs::path file = write("rig.json", std::string("{") + kGoodBones +
                                                R"(, "slots": [{"slot": "eye", "bone": "head",
        "parts": ["eye_open", "eye_closed"]}], "animations": {"reposo": )" +
                                                c.animation + "}}");
    // Stands outside the try block on purpose: these rigs have to load without error, and an
    // exception here fails the test instead of counting as the expected refusal.
    const cook::Rig rig = cook::loadRig(file, dir_ / "rigs");
    // Boxes for both parts of the eye slot, so that a missing part cannot be the cause of the
    // error.
    std::vector<cook::PartBox> parts{{"eye_open", {0, 0, 4, 4}}, {"eye_closed", {0, 0, 4, 4}}};
    try {
      cook::skeletonJson(rig, parts, "h");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      // skeletonJson is not given the path, so the rig has to carry it from loadRig for the
      // message to name the file.
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(RigFiles, TemplateLendsTimelinesToBonesTheFigureLeavesAlone) {
  // The template holds more than the figure can use: bones wing and leaf and slot blink do not
  // exist there, and those timelines have to be dropped without an error.
  write("rigs/walker.json", R"({"animations": {
    "reposo": {"duration": 2, "bones": {"head": {"rotate": [[0, 0], [1, 5], [2, 0]]},
                                        "body": {"rotate": [[0, 0], [2, 0]]},
                                        "wing": {"rotate": [[0, 0], [2, 0]]}},
               "slots": {"eye": {"attachment": [[0, "eye_open"], [1, "eye_closed"]]},
                         "blink": {"attachment": [[0, "lid"]]}}},
    "accion": {"duration": 1.5, "bones": {"head": {"rotate": [[0, 0], [1.5, 0]]}}},
    "animation": {"duration": 3, "bones": {"leaf": {"rotate": [[0, 0], [3, 0]]}}}}})");
  // The figure animates only body in reposo and has no accion, so lending can be seen at two
  // levels: single bones and slots within a shared animation, and a whole animation.
  const fs::path file = write("rig.json", std::string("{") + kGoodBones + R"(, "template": "walker",
    "slots": [{"part": "body", "bone": "body"},
              {"slot": "eye", "bone": "head", "parts": ["eye_open", "eye_closed"]}],
    "animations": {"reposo": {"duration": 2.5, "bones": {"body": {"scale": [[0, 1, 1], [2, 1, 1]]}}}}})");
  const cook::Rig rig = cook::loadRig(file, dir_ / "rigs");
  const auto& reposo = rig.animations["reposo"];
  EXPECT_EQ(reposo["duration"], 2.5);                      // the figure's own
  EXPECT_TRUE(reposo["bones"]["body"].contains("scale"));  // the figure's own, kept whole
  // Lending goes by bone, not by timeline: as the figure scales body itself, the template's rotate
  // for body is left out instead of being mixed in.
  EXPECT_FALSE(reposo["bones"]["body"].contains("rotate"));
  EXPECT_EQ(reposo["bones"]["head"]["rotate"][1][1], 5);  // lent
  EXPECT_FALSE(reposo["bones"].contains("wing"));         // no such bone here
  EXPECT_TRUE(reposo["slots"].contains("eye"));           // same parts: lent
  EXPECT_FALSE(reposo["slots"].contains("blink"));
  EXPECT_EQ(rig.animations["accion"]["duration"], 1.5);  // whole animation lent
  // Its only timeline moves leaf, and once that is dropped nothing remains to lend.
  EXPECT_FALSE(rig.animations.contains("animation"));    // it would animate nothing

  std::vector<cook::PartBox> parts{
      {"body", {0, 0, 4, 4}}, {"eye_open", {0, 0, 4, 4}}, {"eye_closed", {0, 0, 4, 4}}};
  // The last key of reposo, own or lent, is at 2 s, so a drawOrder key at 2.5 is expected to carry
  // the longer duration into the skeleton.
  const auto j = cook::skeletonJson(rig, parts, "h");
  // reposo lasts 2.5 s though its keys end at 2 s; accion ends on its own last key.
  EXPECT_EQ(j["animations"]["reposo"]["drawOrder"][0]["time"], 2.5);
  // The lent head timeline has its last key at 1.5, equal to the duration, so no extra key is
  // needed.
  EXPECT_FALSE(j["animations"]["accion"].contains("drawOrder"));
}
