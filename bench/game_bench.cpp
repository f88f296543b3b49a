// Frame costs of the game's busiest moments (update plus draw-list building, no rasterising),
// and figure loads cold and warm. They need the cooked resources of the build.
//
// A moment is a stretch of play that is replayed again and again in one game: the replay is
// brought about untimed (`enter`), then each of its frames is timed on its own. For every frame
// of the stretch the median over the replays is taken; the busiest frame is the largest of
// those medians (counter `busiest_ms`, with `busiest_at_ms` its time into the stretch), and
// `mean_ms` the mean frame; `first_time_ms` is the slowest frame of the first replay, when
// pictures and sounds are loaded on first use. `draw_calls` and `objects` are the most that any
// frame of the stretch drew and kept alive. The time column is the mean frame of a replay.
//
// The busiest of them are also measured painted ("BM_Painted/..."): each frame is rasterised
// by SDL's software renderer into a 1280x720 target, as the window is painted where the only
// GL runs on the CPU. Beside them the floor, one opaque 1280x720 picture painted by the same
// renderer in the same run (`floor_ms`); `x_floor` is the mean painted frame over the floor;
// `screens` the pixels painted per frame, as a multiple of the screen. Frames are repainted
// only where they changed since the last, as in the window.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/globals.hpp"
#include "engine/display/image.hpp"
#include "engine/display/sprite.hpp"
#include "engine/engine.hpp"
#include "engine/render/damage_painter.hpp"
#include "engine/skeleton/figure.hpp"
#include "scenes/puzzle_data.hpp"
#include "scenes/themed_scenes.hpp"

namespace {

using game::nEscena;
using game::nivel;

constexpr double kFrameMs = 1000.0 / 60;

std::unique_ptr<game::App> startGame(const std::string& scene, std::uint32_t seed = 7) {
  game::resetGlobals();
  game::LaunchOptions o;
  o.engine.headless = true;
  o.engine.width = 1280;
  o.engine.height = 720;
  o.engine.resources = WOMBALOO_RESOURCES;
  o.seed = seed;
  o.startScene = scene;
  o.automation = true;  // console lines kept, not printed
  auto app = std::make_unique<game::App>(o);
  app->start();
  return app;
}

bool haveResources(benchmark::State& state) {
  if (std::filesystem::exists(std::string(WOMBALOO_RESOURCES) + "/escena1/trex/trex.json"))
    return true;
  state.SkipWithError("no cooked resources");
  return false;
}

void run(engine::Engine& e, double ms) {
  const double end = e.now() + ms - 1e-6;
  while (e.now() < end) e.advanceFrame();
}

// Every node under `root` for which `match` holds, in drawing order.
void collect(engine::Node& root, const std::function<bool(engine::Node&)>& match,
             std::vector<engine::Node*>& out) {
  if (match(root)) out.push_back(&root);
  if (auto* g = dynamic_cast<engine::Group*>(&root))
    for (const auto& child : g->children()) collect(*child, match, out);
}

std::vector<engine::Node*> findAll(engine::Scene* scene,
                                   const std::function<bool(engine::Node&)>& match) {
  std::vector<engine::Node*> out;
  if (scene && scene->view()) collect(*scene->view(), match, out);
  return out;
}

// Puts a finger on `node` where the game takes it as held (its isFocus field); the finger stays
// down. Tries points of its box from the middle outwards.
std::optional<engine::Point> grab(engine::Engine& e, engine::Node& node) {
  const engine::Box b = node.worldBounds();
  const engine::Point mid{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
  std::vector<engine::Point> tries;
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j)
      tries.push_back({b.x0 + (b.x1 - b.x0) * (0.1f + 0.8f * i / 8),
                       b.y0 + (b.y1 - b.y0) * (0.1f + 0.8f * j / 8)});
  std::stable_sort(tries.begin(), tries.end(), [&](engine::Point p, engine::Point q) {
    return std::hypot(p.x - mid.x, p.y - mid.y) < std::hypot(q.x - mid.x, q.y - mid.y);
  });
  for (const engine::Point& p : tries) {
    if (!node.hit(p)) continue;
    e.touch(engine::TouchPhase::Began, p.x, p.y, 1);
    if (node.getBool("isFocus")) return p;
    e.touch(engine::TouchPhase::Cancelled, p.x, p.y, 1);
  }
  return std::nullopt;
}

// Drags `node` by (dx, dy) in `steps` moves a frame apart and lifts the finger.
bool drag(engine::Engine& e, engine::Node& node, float dx, float dy, int steps = 6) {
  const auto at = grab(e, node);
  if (!at) return false;
  for (int i = 1; i <= steps; ++i) {
    e.advanceFrame();
    e.touch(engine::TouchPhase::Moved, at->x + dx * i / steps, at->y + dy * i / steps, 1);
  }
  e.advanceFrame();
  e.touch(engine::TouchPhase::Ended, at->x + dx, at->y + dy, 1);
  return true;
}

// A stretch of play measured frame by frame, replayed `replays` times.
struct Moment {
  std::function<bool(game::App&)> setUp;  // once; false when the moment cannot be reached
  std::function<void(game::App&)> enter;  // before every replay, untimed
  double lengthMs;
  // Before each timed frame, untimed: the child's touches of the stretch.
  std::function<void(game::App&, int frame)> input = nullptr;
};

// The floor: one opaque full-screen picture through SDL's software renderer, in ms a frame
// (the median of 120 frames, measured once per run).
double floorFrameMs() {
  static const double ms = [] {
    constexpr int kW = 1280, kH = 720;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* picture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
    std::vector<Uint32> pixels(static_cast<std::size_t>(kW) * kH);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = 0xff000000u | static_cast<Uint32>(i * 2654435761u >> 8);
    SDL_UpdateTexture(picture, nullptr, pixels.data(), kW * 4);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    std::vector<double> frames;
    for (int i = 0; i < 120; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      SDL_RenderCopy(renderer, picture, nullptr, nullptr);
      SDL_RenderFlush(renderer);
      frames.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    SDL_DestroyTexture(picture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
    return frames[frames.size() / 2];
  }();
  return ms;
}

void measure(benchmark::State& state, const std::string& scene, const Moment& moment, bool paint) {
  if (!haveResources(state)) return;
  auto app = startGame(scene);
  auto& e = app->engine();
  if (moment.setUp && !moment.setUp(*app)) {
    state.SkipWithError("the moment was not reached");
    return;
  }
  const int frames = std::max(1, static_cast<int>(std::lround(moment.lengthMs / kFrameMs)));
  std::vector<std::vector<double>> perFrame(frames);
  std::size_t drawCalls = 0, objects = 0, vertices = 0;
  double screens = 0;
  long painted = 0;
  for (auto _ : state) {
    moment.enter(*app);
    double total = 0;
    for (int f = 0; f < frames; ++f) {
      if (moment.input) moment.input(*app, f);
      const auto t0 = std::chrono::steady_clock::now();
      e.advanceFrame();
      if (paint) e.render();
      const auto& list = paint ? e.lastDrawList() : e.buildDrawList();
      benchmark::DoNotOptimize(list.vertices.data());
      const auto t1 = std::chrono::steady_clock::now();
      const double s = std::chrono::duration<double>(t1 - t0).count();
      perFrame[f].push_back(s);
      total += s;
      drawCalls = std::max(drawCalls, e.lastDrawCalls());
      if (paint) screens += e.lastScreensPainted(), ++painted;
      vertices = std::max(vertices, list.vertices.size());
      objects = std::max(objects, engine::Node::liveCount());
    }
    state.SetIterationTime(total / frames);
  }
  // The first time through, pictures and sounds are still being loaded.
  double first = 0;
  for (const auto& v : perFrame)
    if (!v.empty()) first = std::max(first, v.front());
  double busiest = 0, sum = 0;
  int busiestAt = 0;
  for (int f = 0; f < frames; ++f) {
    auto& v = perFrame[f];
    if (v.empty()) continue;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    const double median = v[v.size() / 2];
    sum += median;
    if (median > busiest) busiest = median, busiestAt = f;
  }
  state.counters["busiest_ms"] = busiest * 1e3;
  state.counters["busiest_at_ms"] = (busiestAt + 1) * kFrameMs;
  state.counters["mean_ms"] = sum / frames * 1e3;
  state.counters["first_time_ms"] = first * 1e3;
  state.counters["draw_calls"] = static_cast<double>(drawCalls);
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["objects"] = static_cast<double>(objects);
  if (paint) {
    state.counters["floor_ms"] = floorFrameMs();
    state.counters["x_floor"] = sum / frames * 1e3 / floorFrameMs();
    // Pixels painted per frame as a multiple of the screen, the copy to the screen included.
    state.counters["screens"] = painted ? screens / painted : 0;
  }
}

// `painted`: also measured with every frame painted, as "BM_Painted/" and the rest of the name.
void registerMoment(const std::string& name, const std::string& scene, Moment moment,
                    int replays = 12, bool painted = false) {
  benchmark::RegisterBenchmark(
      name.c_str(), [scene, moment](benchmark::State& s) { measure(s, scene, moment, false); })
      ->UseManualTime()
      ->Iterations(replays)
      ->Unit(benchmark::kMicrosecond);
  if (!painted) return;
  const std::string paintedName = "BM_Painted/" + name.substr(name.find('_') + 1);
  benchmark::RegisterBenchmark(
      paintedName.c_str(),
      [scene, moment](benchmark::State& s) { measure(s, scene, moment, true); })
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMicrosecond);
}

// The celebration from its first frame to its closing, over whatever the scene shows.
void celebrate(game::App& app, bool modal) {
  app.engine().scenes().showOverlay("celebration", modal, engine::Transition::none());
}
constexpr double kCelebrationMs = 7000;

// Every character of a themed scene dragged onto its silhouette, as a child plays it.
bool placeEveryFigure(game::App& app, int scene) {
  auto& e = app.engine();
  const game::PuzzleData& data = game::puzzleData(scene);
  for (std::size_t placed = 0; placed < data.characters.size(); ++placed) {
    engine::Node* waiting = nullptr;
    for (int f = 0; f < 6 * 60 && !waiting; ++f) {
      e.advanceFrame();
      const auto found = findAll(e.scenes().current(), [](engine::Node& n) {
        return n.props().count("id") && n.props().count("name") && n.props().count("colocada") &&
               !n.getBool("colocada");
      });
      if (!found.empty()) waiting = found.front();
    }
    if (!waiting) return false;
    run(e, 900);  // the arrival's swelling is over
    const std::string name = waiting->getString("name");
    const auto it = std::find_if(data.characters.begin(), data.characters.end(),
                                 [&](const game::PuzzleCharacter& c) { return c.name == name; });
    if (it == data.characters.end()) return false;
    const float dx = game::snapX(*it) - waiting->x, dy = game::snapY(*it) - waiting->y;
    if (!drag(e, *waiting, dx, dy) || !waiting->getBool("colocada")) return false;
  }
  // The scene's own celebration comes 4600 ms after the last snap; let it pass.
  run(e, 4600 + kCelebrationMs + 1000);
  return e.scenes().overlay() == nullptr;
}

void registerThemedScenes() {
  for (int n = 1; n <= game::nJuegos; ++n) {
    registerMoment("BM_ThemedSceneCelebrating/scene:" + std::to_string(n), game::themedSceneName(n),
                   {.setUp = [n](game::App& app) { return placeEveryFigure(app, n); },
                    .enter = [](game::App& app) { celebrate(app, false); },
                    .lengthMs = kCelebrationMs},
                   12, true);
  }
}

// What painting a themed scene's frames costs besides the painting (the sea's is the busiest):
// each frame's list split into pieces and compared with the last frame's, the damaged cells
// covered with rectangles and the pieces touching each listed, as the damage painter does on
// the software renderer before it paints (the pieces beneath the first that moved taken as the
// kept backdrop, as it mostly keeps them).
// Four seconds of the scene at play are recorded first, then found again and again, a frame
// an iteration (the last followed by the first, one frame painted whole). Counters: `pieces` and
// `rectangles` a frame.
// With `waits`, each frame comes a frame's time after the last, untimed, as in the game: the core
// idles meanwhile, and the bookkeeping finds its data out of the nearer caches (about 1.5 times
// as long in the sea).
void damageBookkeeping(benchmark::State& state, int scene, bool waits) {
  if (!haveResources(state)) return;
  auto app = startGame(game::themedSceneName(scene));
  auto& e = app->engine();
  run(e, 1000);
  std::vector<engine::DrawList> frames;
  for (int f = 0; f < 240; ++f) {
    e.advanceFrame();
    frames.push_back(e.buildDrawList());
  }
  engine::DamagePainter painter;
  double rectangles = 0, pieces = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    if (waits) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(kFrameMs * 1000)));
      state.ResumeTiming();
    }
    rectangles += static_cast<double>(painter.findRepaint(frames[next]).size());
    pieces += static_cast<double>(painter.lastPieces());
    next = (next + 1) % frames.size();
  }
  state.counters["pieces"] = pieces / static_cast<double>(state.iterations());
  state.counters["rectangles"] = rectangles / static_cast<double>(state.iterations());
}

void registerDamageBookkeeping() {
  for (const int scene : {4, 3})
    benchmark::RegisterBenchmark(
        ("BM_DamageBookkeeping/scene:" + std::to_string(scene)).c_str(),
        [scene](benchmark::State& s) { damageBookkeeping(s, scene, false); })
        ->Unit(benchmark::kMicrosecond);
  // A frame's time between frames: as many frames as are kept, once round.
  for (const int scene : {4, 3})
    benchmark::RegisterBenchmark(
        ("BM_DamageBookkeepingBetweenFrames/scene:" + std::to_string(scene)).c_str(),
        [scene](benchmark::State& s) { damageBookkeeping(s, scene, true); })
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(240);
}

// The celebration alone, over the game menu.
void registerCelebration() {
  registerMoment("BM_CelebrationAlone", "menujuego",
                 {.setUp =
                      [](game::App& app) {
                        run(app.engine(), 1000);
                        return true;
                      },
                  .enter = [](game::App& app) { celebrate(app, false); },
                  .lengthMs = kCelebrationMs});
}

// The opening: the word mark, then the title with its figure, then the main menu coming in.
void registerOpening() {
  registerMoment("BM_OpeningWordMark", "kivarn",
                 {.enter =
                      [](game::App& app) {
                        // Afresh each time: from another scene.
                        app.engine().scenes().gotoScene("menujuego", engine::Transition::none());
                        app.engine().scenes().gotoScene("kivarn", engine::Transition::none());
                      },
                  .lengthMs = 5000});
  registerMoment("BM_OpeningTitle", "kivarn",
                 {.enter =
                      [](game::App& app) {
                        // From the word mark, as at launch: the fade and the title's 4 s.
                        app.engine().scenes().gotoScene("kivarn", engine::Transition::none());
                        run(app.engine(), 1000);
                        app.engine().scenes().gotoScene("splash", engine::Transition::fade(300));
                      },
                  .lengthMs = 4000});
  // The main menu from the title's fade, its row gliding in, then its characters breathing.
  registerMoment("BM_MainMenu", "splash",
                 {.enter =
                      [](game::App& app) {
                        app.engine().scenes().gotoScene("splash", engine::Transition::none());
                        run(app.engine(), 1000);
                        app.engine().scenes().gotoScene("intro", engine::Transition::fade(200));
                      },
                  .lengthMs = 4000},
                 12, true);
}

// The game menu coming in over a themed scene.
void registerGameMenu() {
  registerMoment("BM_GameMenu", "puzzle1",
                 {.enter =
                      [](game::App& app) {
                        nEscena = 1;
                        app.engine().scenes().gotoScene("puzzle1", engine::Transition::none());
                        run(app.engine(), 500);
                        app.engine().scenes().gotoScene("menujuego", engine::Transition::fade(300));
                      },
                  .lengthMs = 2000});
}

// The tile puzzle at level 4 (24 tiles) in play: a tile is picked up, dragged round the board
// and dropped back on its own cell, while the others lie shuffled.
bool tilesInPlay(game::App& app) {
  auto& e = app.engine();
  nEscena = 1;
  e.scenes().gotoScene("mosaicos", engine::Transition::none());
  run(e, 500);
  if (!e.scenes().overlay()) return false;
  const auto four = findAll(e.scenes().overlay(), [](engine::Node& n) {
    return std::string_view(n.typeName()) == "button" && n.getNumber("id") == 4;
  });
  if (four.empty()) return false;
  const engine::Box b = four.front()->worldBounds();
  const float x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
  e.touch(engine::TouchPhase::Began, x, y, 1);
  e.advanceFrame();
  e.touch(engine::TouchPhase::Ended, x, y, 1);
  run(e, 3200 + 24 * 50 + 600);  // the preview, the shuffle and the picture's fade
  return nivel == 4 && findAll(e.scenes().current(), [](engine::Node& n) {
                         return n.props().count("idn") > 0;
                       }).size() == 24;
}

void registerTilePuzzle() {
  auto held = std::make_shared<std::optional<engine::Point>>();
  registerMoment("BM_TilePuzzleLevel4", "menujuego",
                 {.setUp = tilesInPlay,
                  .enter =
                      [held](game::App& app) {
                        auto& e = app.engine();
                        run(e, 500);  // the last drop has settled
                        auto tiles = findAll(e.scenes().current(), [](engine::Node& n) {
                          return n.props().count("idn") > 0;
                        });
                        held->reset();
                        // The tile drawn lowest: picked up, it goes on top of the others.
                        if (!tiles.empty()) *held = grab(e, *tiles.front());
                      },
                  // Round the board for 1.5 s, back to its own cell, and 0.5 s of settling.
                  .lengthMs = 2000,
                  .input =
                      [held](game::App& app, int frame) {
                        if (!*held) return;
                        auto& e = app.engine();
                        const engine::Point at = **held;
                        if (frame < 90) {
                          const float a = static_cast<float>(frame + 1) / 90 * 6.2832f;
                          e.touch(engine::TouchPhase::Moved, at.x + 150 * std::sin(a),
                                  at.y + 100 * (1 - std::cos(a)), 1);
                        } else if (frame == 90) {
                          e.touch(engine::TouchPhase::Ended, at.x, at.y, 1);
                        }
                      }},
                 12, true);
}

// The memory game at its largest board (18 cards), one board from just before its deal: the
// deal, every pair turned and matched with its sparkles, and the shower of the solved board.
// The taps come at fixed frames after the deal.
struct MemoryBoard {
  int dealtAt = -1;       // the frame of the stretch when the board was dealt
  double clearedAt = -1;  // the game time when it was cleared
  std::vector<std::pair<engine::Point, engine::Point>> pairs;
};
constexpr int kDealFrames = 90;  // 18 backs popping in, 50 ms apart
constexpr int kPairGap = 27;     // a pair every 450 ms

std::vector<engine::Node*> memoryFaces(engine::Engine& e) {
  return findAll(e.scenes().current(),
                 [](engine::Node& n) { return n.props().count("figura") > 0; });
}

void registerMemory() {
  auto board = std::make_shared<MemoryBoard>();
  Moment moment;
  moment.setUp = [](game::App& app) {
    nEscena = 1;
    nivel = 21;  // the first entry into the memory game fixes its level
    app.engine().scenes().gotoScene("parejas", engine::Transition::none());
    run(app.engine(), 300);  // the first board comes 400 ms in
    return true;
  };
  // The stretch starts 100 ms before the next deal: 1100 ms after the last board was cleared
  // (every fourth one stays up for its celebration, and is cleared later).
  moment.enter = [board](game::App& app) {
    auto& e = app.engine();
    if (board->clearedAt < 0 && !memoryFaces(e).empty()) {
      for (int f = 0; f < 15 * 60 && !memoryFaces(e).empty(); ++f) e.advanceFrame();
      board->clearedAt = e.now();
    }
    if (board->clearedAt >= 0) run(e, board->clearedAt + 1100 - e.now());
    board->clearedAt = -1;
    board->dealtAt = -1;
    board->pairs.clear();
    nivel = 1;  // the tile-puzzle level that every fourth board raises
  };
  // The deal, nine pairs, 0.6 s to the solved board, its 2.2 s of shower and the clearing.
  moment.lengthMs = 100 + (kDealFrames + 9 * kPairGap) * kFrameMs + 600 + 2200 + 100;
  moment.input = [board](game::App& app, int frame) {
    auto& e = app.engine();
    const auto faces = memoryFaces(e);
    if (board->dealtAt >= 0 && board->clearedAt < 0 && faces.empty()) board->clearedAt = e.now();
    if (board->dealtAt < 0) {
      if (faces.size() != 18) return;
      board->dealtAt = frame;
      for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t j = i + 1; j < faces.size(); ++j)
          if (faces[i]->getNumber("figura") == faces[j]->getNumber("figura"))
            board->pairs.push_back({{faces[i]->x, faces[i]->y}, {faces[j]->x, faces[j]->y}});
    }
    const int k = frame - board->dealtAt - kDealFrames;
    if (k < 0 || k / kPairGap >= static_cast<int>(board->pairs.size())) return;
    const auto& pair = board->pairs[k / kPairGap];
    if (k % kPairGap != 0 && k % kPairGap != 2) return;
    const engine::Point p = k % kPairGap == 0 ? pair.first : pair.second;
    e.touch(engine::TouchPhase::Began, p.x, p.y, 1);
    e.touch(engine::TouchPhase::Ended, p.x, p.y, 1);
  };
  // Twelve boards: the first deal of each of the four card backs decodes its picture.
  registerMoment("BM_MemoryLargestBoard", "menujuego", moment, 12, true);
}

// Every figure file of the resources, by its skeleton file (folder/name/name).
std::vector<std::string> everyFigure() {
  std::vector<std::string> bases;
  std::error_code ec;
  const std::filesystem::path root = WOMBALOO_RESOURCES;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const auto& p = it->path();
    if (p.extension() != ".json") continue;
    const auto atlas = std::filesystem::path(p).replace_extension(".atlas");
    if (!std::filesystem::exists(atlas)) continue;
    bases.push_back(std::filesystem::relative(p, root).replace_extension("").string());
  }
  std::sort(bases.begin(), bases.end());
  return bases;
}

// Loading one figure: cold parses its files and decodes and uploads its picture; warm reuses
// the parsed data and the picture, as a second visit to a scene does.
void figureLoad(benchmark::State& state, const std::string& base, bool cold) {
  if (!haveResources(state)) return;
  auto app = startGame("nowhere");
  auto& e = app->engine();
  const std::string name = std::filesystem::path(base).filename().string();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      e.resources().clearCache();
      engine::Figure::clearParsedCache();
      state.ResumeTiming();
    }
    auto figure = engine::Figure::load(e, base + ".atlas", base + ".png", base + ".json", name);
    if (!figure) {
      state.SkipWithError("the figure did not load");
      return;
    }
    benchmark::DoNotOptimize(figure.get());
  }
}

void registerFigureLoads() {
  for (const std::string& base : everyFigure()) {
    for (const bool cold : {true, false}) {
      benchmark::RegisterBenchmark(
          ("BM_FigureLoad/" + std::string(cold ? "cold/" : "warm/") + base).c_str(),
          [base, cold](benchmark::State& s) { figureLoad(s, base, cold); })
          ->MinTime(cold ? 0.25 : 0.05)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

const bool registered = [] {
  registerOpening();
  registerThemedScenes();
  registerCelebration();
  registerGameMenu();
  registerTilePuzzle();
  registerMemory();
  registerFigureLoads();
  registerDamageBookkeeping();
  return true;
}();

}  // namespace
