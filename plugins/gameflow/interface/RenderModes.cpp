// The render switches of the play space and the intro movie.
#include "interface/RenderModes.h"

#include <new>

#include "flow/GameFlow.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUtil.h"
#include "stagecore/KxVisualParams.h"

namespace gameflow {

NiPointer<NiWireframeProperty> wireframeProperty;
NiPointer<NiDitherProperty> ditherProperty;
NiPointer<NiSpecularProperty> specularProperty;

namespace {
// The image type the director's screenshot is written in (the framework's value).
constexpr int kScreenshotImageType = 1;
}  // namespace

void createRenderModes() {
    wireframeProperty = new (std::nothrow) NiWireframeProperty();
    if (wireframeProperty) {
        wireframeProperty->on = false;
        if (currentSpace) currentSpace->AttachProperty(wireframeProperty);
    }
    ditherProperty = new (std::nothrow) NiDitherProperty();
    if (ditherProperty) {
        ditherProperty->on = true;
        if (currentSpace) currentSpace->AttachProperty(ditherProperty);
    }
    specularProperty = new (std::nothrow) NiSpecularProperty();
    if (specularProperty) {
        specularProperty->on = false;
        specularProperty->SetFlagOn(true);
    }
}

void releaseRenderModes() {
    wireframeProperty = nullptr;
    ditherProperty = nullptr;
    specularProperty = nullptr;
}

std::string introMoviePath() {
    std::string folder;
    if (GetModTime(kIntroMovieFile) == 0) {
        // A set but empty "DiscPath" falls through to "TextureDir"; an empty "TextureDir"
        // still gets its separator, so the movie is then looked for at the root.
        if (KxInfo::Get(ConfigState, "DiscPath", folder) && !folder.empty()) {
            folder += '\\';
        } else if (KxInfo::Get(ConfigState, "TextureDir", folder)) {
            folder += '\\';
        }
    }
    return folder + kIntroMovieFile;
}

void playIntroMovie() {
    NiPointer<NiRenderer> renderer = KxVisualParams::sm_spRenderer;
    if (!renderer) return;
    renderer->PlayMovie(introMoviePath().c_str());
}

void saveScreenshot(const std::string& name) { KxDirector::instance()->SaveBuffer(name.c_str(), kScreenshotImageType); }

}  // namespace gameflow
