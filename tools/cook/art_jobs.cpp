// Lists the art jobs: walks assets/ and gives every source its job by the kind its name shows.
#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "cook/contact_sheet.hpp"
#include "cook/figure.hpp"
#include "cook/job.hpp"
#include "cook/pictures.hpp"

namespace cook {
namespace fs = std::filesystem;

namespace {

// Walker::add stamps this on every job, so pictures, figures, fonts and the contact sheet share
// one version and change together.
constexpr const char* kArtVersion = "art 3";
const fs::path kFont = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf";
// The main menu's title letters stand at a fixed pitch: a monospaced face keeps them even.
const fs::path kTitleFont =
    "/usr/share/fonts/opentype/fantasque-sans/Normal/OTF/FantasqueSansMono-Bold.otf";

bool endsWith(const std::string& s, const std::string& tail) {
  // The length test comes first because the sizes are unsigned: "a.svg" against ".jpg.svg" would
  // give 5 - 8, which wraps round to a huge offset.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string chop(const std::string& s, const std::string& tail) {
  // Call it only after endsWith has matched, since nothing is checked here: "sky.jpg.svg" less
  // ".jpg.svg" leaves "sky".
  return s.substr(0, s.size() - tail.size());
}

// Sorted, so the job list (and the progress lines) come out the same on every run.
std::vector<fs::directory_entry> listDir(const fs::path& dir) {
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path() < b.path(); });
  return entries;
}

// Collects jobs while walking the tree, and keeps each figure's files as well, because the contact
// sheet needs them all once the walk is over. It holds `paths` by reference, so that must outlive
// the walker. The jobs run later, so their lambdas capture copies and never the walker itself.
struct Walker {
  const Paths& paths;
  fs::path rigs;
  std::vector<Job> jobs;
  std::vector<FigureFiles> figures;

  void walk(const fs::path& dir) {
    for (const auto& e : listDir(dir)) {
      const std::string name = e.path().filename().string();
      const fs::path rel = fs::relative(e.path(), paths.assets);
      // Tested before the directory check, so a folder with such a name is skipped with everything
      // in it.
      if (name.empty() || name[0] == '_' || name[0] == '.') continue;  // shared pieces
      if (e.is_directory()) {
        // A figure folder becomes one job and is not walked, so the SVGs inside it get no picture
        // jobs of their own. The "rigs" and "sound" exceptions hold only at the top of assets;
        // deeper folders with those names are walked.
        if (endsWith(name, ".figure"))
          figure(e.path());
        else if (dir == paths.assets && (name == "rigs" || name == "sound"))
          continue;  // rig templates; the sound recipes have their own producer
        else
          walk(e.path());
        continue;
      }
      const fs::path src = e.path();
      const fs::path parent = rel.parent_path();
      // The plain ".svg" test has to stay last, as it matches the longer endings too:
      // "sky.jpg.svg" would come out as "sky.jpg.png". A file with none of these endings gets no
      // job.
      if (endsWith(name, ".jpg.svg")) {
        const fs::path out = parent / (chop(name, ".jpg.svg") + ".jpg");
        add(out.generic_string(), {src}, {out},
            [src, o = paths.out / out] { cookPicture(src, o, true); });
      } else if (endsWith(name, ".sheet.svg")) {
        const fs::path out = parent / (chop(name, ".sheet.svg") + ".png");
        add(out.generic_string(), {src}, {out}, [src, o = paths.out / out] { cookSheet(src, o); });
      } else if (endsWith(name, ".compose.json")) {
        const std::string stem = chop(name, ".compose.json");
        // One recipe yields two pictures: "x.compose.json" gives "x.jpg" and "xb.jpg", and the job
        // is named after the first.
        const fs::path a = parent / (stem + ".jpg"), b = parent / (stem + "b.jpg");
        add(a.generic_string(), composeInputs(src, rigs), {a, b},
            [src, oa = paths.out / a, ob = paths.out / b, r = rigs] {
              cookCompose(src, oa, ob, r);
            });
      } else if (endsWith(name, ".svg")) {
        const fs::path out = parent / (chop(name, ".svg") + ".png");
        add(out.generic_string(), {src}, {out},
            [src, o = paths.out / out] { cookPicture(src, o, false); });
      }
    }
  }

  void figure(const fs::path& folder) {
    FigureFiles f = figureFiles(folder, paths.assets);
    std::vector<fs::path> inputs{f.svg, f.rig};
    if (f.templateFile) inputs.push_back(*f.templateFile);
    std::vector<fs::path> outputs{f.atlas, f.json, f.png};
    if (f.silhouette) outputs.push_back(*f.silhouette);
    const fs::path out = paths.out, r = rigs;
    add((f.json.parent_path() / f.name).generic_string(), inputs, outputs,
        [f, out, r] { cookFigure(f, out, r); });
    // Moved only now, after the job's lambda has taken its own copy of `f`.
    figures.push_back(std::move(f));
  }

  void add(std::string name, std::vector<fs::path> inputs, std::vector<fs::path> outputs,
           std::function<void()> run) {
    Job job;
    job.name = std::move(name);
    job.inputs = std::move(inputs);
    job.outputs = std::move(outputs);
    job.run = std::move(run);
    job.version = kArtVersion;
    jobs.push_back(std::move(job));
  }
};

}  // namespace

std::vector<Job> artJobs(const Paths& paths) {
  if (!fs::is_directory(paths.assets))
    throw std::runtime_error(paths.assets.string() + ": the assets folder does not exist");
  Walker w{paths, paths.assets / "rigs", {}, {}};
  w.walk(paths.assets);

  for (const auto& [file, source, package] :
       {std::tuple{"font.otf", kFont, "fonts-comic-neue"},
        std::tuple{"title.otf", kTitleFont, "fonts-fantasque-sans"}}) {
    const fs::path out = paths.out / file, from = source;
    const std::string debian = package;
    w.add(file, {from}, {file}, [out, from, debian] {
      std::error_code ec;
      if (!fs::exists(from))
        throw std::runtime_error(from.string() + ": not installed (Debian package " + debian + ")");
      // The error code overload keeps the copy from throwing by itself, so the message below can
      // name the output and the reason.
      fs::copy_file(from, out, fs::copy_options::overwrite_existing, ec);
      if (ec) throw std::runtime_error(out.string() + ": cannot be written: " + ec.message());
    });
  }

  if (!paths.review.empty()) {
    std::vector<fs::path> inputs;
    for (const auto& f : w.figures) {
      inputs.push_back(f.svg);
      inputs.push_back(f.rig);
      if (f.templateFile) inputs.push_back(*f.templateFile);
    }
    const auto figures = w.figures;
    const fs::path out = paths.out, sheet = paths.review, rigs = w.rigs;
    w.add("contact-sheet.png", inputs, {sheet},
          [figures, out, sheet, rigs] { writeContactSheet(figures, out, sheet, rigs); });
    // Must directly follow the add above, since back() has to be the contact sheet's job.
    w.jobs.back().stage = 1;  // it reads the figures the first stage writes
  }
  // A member is not moved implicitly on return; without the move the whole list would be copied.
  return std::move(w.jobs);
}

}  // namespace cook
