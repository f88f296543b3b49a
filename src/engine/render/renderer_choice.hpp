// Which of SDL's renderers paints the window. A GL that runs on the CPU (llvmpipe, softpipe,
// SwiftShader) costs several times what SDL's own software renderer costs for the same frame,
// so where that is the only GL, or there is none, the software renderer paints directly.
#pragma once

#include <optional>
#include <string>

namespace engine {

enum class RendererPreference { Auto, Software, Gpu };

// "auto", "software" or "gpu"; nullopt for anything else.
std::optional<RendererPreference> parseRendererPreference(const std::string& name);

// True when a GL_RENDERER string names a rasteriser that runs on the CPU.
bool isSoftwareRasteriser(const std::string& glRenderer);

// The decision: `glRenderer` is the display's GL_RENDERER string, nullopt when it has no GL.
bool useSoftwareRenderer(RendererPreference preference,
                         const std::optional<std::string>& glRenderer);

// Asks the display (SDL video already initialised) for its GL_RENDERER string through a hidden
// window; nullopt when no GL context can be made.
std::optional<std::string> probeGlRenderer();

}  // namespace engine
