/*
 * Keeps one text, the settings, in a file, in the browser's localStorage, or nowhere. The static
 * makers fix the kind together with its path or key, and `read`, `write` and `where` branch on
 * that kind. Nothing is cached between calls: a read goes to the store again, and a write replaces
 * the whole text. Both clear `why` first, so a reason left there belongs to the latest call.
 */
#include "engine/device/settings_store.hpp"

#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

namespace fs = std::filesystem;

SettingsStore SettingsStore::file(fs::path file) {
  SettingsStore s;
  // An empty path, which `defaultFile` gives when it finds no folder, makes a store that keeps
  // nothing.
  s.kind_ = file.empty() ? Kind::Nowhere : Kind::File;
  s.file_ = std::move(file);
  return s;
}

SettingsStore SettingsStore::browser(std::string key) {
  SettingsStore s;
#ifdef __EMSCRIPTEN__
  s.kind_ = Kind::Browser;
#endif
  s.key_ = std::move(key);
  return s;
}

SettingsStore SettingsStore::usual(const std::string& app) {
#ifdef __EMSCRIPTEN__
  return browser(app + ".settings");
#else
  return file(defaultFile(app));
#endif
}

fs::path SettingsStore::defaultFile(const std::string& app) {
#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__)
  // The settings are configuration: the XDG configuration folder (SDL's preferences path
  // would put them with the data, under ~/.local/share).
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    return fs::path(config) / app / "settings.json";
  // Also reached when XDG_CONFIG_HOME is relative, such as "conf", since only a path starting with
  // / is taken above.
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".config" / app / "settings.json";
  return {};
#else
  char* pref = SDL_GetPrefPath("", app.c_str());
  if (!pref) return {};
  fs::path file = fs::path(pref) / "settings.json";
  // SDL leaves this string to its caller to free; `file` holds its own copy by now.
  SDL_free(pref);
  return file;
#endif
}

std::string SettingsStore::where() const {
  switch (kind_) {
    case Kind::File:
      return file_.string();
    case Kind::Browser:
      return "localStorage[" + key_ + "]";
    case Kind::Nowhere:
      break;
  }
  return "";
}

std::optional<std::string> SettingsStore::read(std::string& why) const {
  why.clear();
  if (kind_ == Kind::Browser) {
#ifdef __EMSCRIPTEN__
    // (A plain == below: clang-format would split a === in two.)
    const int length = EM_ASM_INT(
        {
          // (== rather than ===: clang-format would split the latter.)
          try {
            const v = localStorage.getItem(UTF8ToString($0));
            // Lengths start at 0, so negative numbers are free as signals: -1 for no such key, -2
            // for storage that throws. A stored empty text gives 0 and is returned as a text, not
            // as nullopt.
            return v == null ? -1 : lengthBytesUTF8(v);
          } catch (e) {
            return -2;
          }
        },
        key_.c_str());
    if (length == -2) why = "the browser lets this page keep nothing";
    if (length < 0) return std::nullopt;
    // One byte extra for the zero that stringToUTF8 writes at the end: "{}" has length 2, gets a
    // buffer of 3 and is cut back to 2.
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    EM_ASM({ stringToUTF8(localStorage.getItem(UTF8ToString($0)) || "", $1, $2); }, key_.c_str(),
           out.data(), length + 1);
    out.resize(static_cast<std::size_t>(length));
    return out;
#endif
  }
  if (kind_ != Kind::File) return std::nullopt;
  std::error_code ec;
  // Only a clean "no such file" counts as nothing stored; a failed lookup goes on to the checks
  // below.
  if (!fs::exists(file_, ec) && !ec) return std::nullopt;
  if (!fs::is_regular_file(file_, ec)) {
    why = "is not a file";
    return std::nullopt;
  }
  std::FILE* in = std::fopen(file_.c_str(), "rb");
  if (!in) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    text.append(buffer, got);
  // fread returns 0 both at the end and on an error, so the stream is asked which it was. errno is
  // saved before fclose can change it.
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  if (failed) {
    why = std::string("cannot be read (") + std::strerror(error) + ")";
    return std::nullopt;
  }
  return text;
}

bool SettingsStore::write(const std::string& text, std::string& why) const {
  why.clear();
  if (kind_ == Kind::Browser) {
#ifdef __EMSCRIPTEN__
    const int ok = EM_ASM_INT(
        {
          try {
            localStorage.setItem(UTF8ToString($0), UTF8ToString($1));
            return 1;
          } catch (e) {
            return 0;
          }
        },
        key_.c_str(), text.c_str());
    if (!ok) why = "the browser lets this page keep nothing";
    return ok != 0;
#endif
  }
  // Dropping the text counts as success, so a store with no place raises no error in its caller.
  if (kind_ != Kind::File) return true;
  std::error_code ec;
  // A link is followed, so that the file it names is replaced and the link stays. Anything but
  // a file (a device such as /dev/null, a pipe, a folder) is left as it is: renaming over it
  // would put a file in its place.
  fs::path target = file_;
  if (fs::is_symlink(fs::symlink_status(file_, ec))) {
    target = fs::canonical(file_, ec);
    if (ec) {
      why = "is a link to nothing";
      return false;
    }
  }
  const fs::file_status status = fs::status(target, ec);
  // A target that does not exist yet passes, as on the first write.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    why = "is not a file, so nothing is written to it";
    return false;
  }
  // The result in `ec` is not looked at: without the folder, the fopen below fails and gives the
  // reason.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // Written beside the file, then renamed over it in one step.
  const fs::path temporary = target.string() + ".tmp" + std::to_string(::getpid());
  {
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
      why = std::string("cannot write ") + temporary.string() + " (" + std::strerror(errno) + ")";
      return false;
    }
    // fwrite may only fill the buffer, so a full disk can show first at the flush. Both must
    // succeed before the rename may replace the old text.
    const bool written =
        std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    std::fclose(out);
    if (!written) {
      why = "cannot write " + temporary.string();
      fs::remove(temporary, ec);
      return false;
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    // The message is built before the removal, which overwrites `ec`.
    why = "cannot replace it (" + ec.message() + ")";
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace engine
