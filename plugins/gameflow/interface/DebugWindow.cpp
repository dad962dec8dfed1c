// The editor's debug overlay.
#include "interface/DebugWindow.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "bundlestore/KxCycleCounter.h"
#include "flow/SpaceLoading.h"
#include "ni/NiGeometry.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxVisualParams.h"

namespace {

const NiColorA kPanelColour{0.1f, 0.2f, 0.3f, 0.8f};
constexpr float kLineSize = 0.045f;
constexpr const char* kSkillFont = "Dom Casual Bold Italic";
constexpr float kSkillFontSize = 0.025f;
// Seconds of the director's clock between two statistics lines.
constexpr float kStatsPeriod = 1.0f;
// The bar strip along the top of the screen; each counter keeps at least this share.
constexpr float kBarLeft = 0.001f, kBarBottom = 0.97f, kBarTop = 0.999f, kBarSpan = 0.998f;
constexpr float kMinBarShare = 1.0f / 320.0f;
// Bar i takes colour i % 6, so neighbouring bars always differ while bars 0, 6, 12 and so on share
// red.
const NiColorA kBarColours[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};

// What the frames since the last statistics line drew: sums and the largest of one frame.
struct FrameSums {
    unsigned long geometry[3] = {0, 0, 0};
    unsigned geometryMax[3] = {0, 0, 0};
    unsigned long renderer[5] = {0, 0, 0, 0, 0};
    unsigned rendererMax[5] = {0, 0, 0, 0, 0};
    unsigned long used = 0;
    unsigned usedMax = 0;
};
// Kept outside the class, so the totals do not belong to one window object. update adds to them on
// each call and clears them only after a statistics line has been due.
FrameSums sums;

void add(unsigned long& sum, unsigned& most, unsigned value) {
    sum += value;
    most = std::max(most, value);
}

// A per-frame average, rounded.
int average(unsigned long sum, int frames) { return frames > 0 ? static_cast<int>(double(sum) / frames + 0.5) : 0; }

// The arguments pass through C varargs, so each must be a plain type that fits its pattern letter:
// hand over c_str(), not a std::string. Text beyond 255 characters is cut off.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

}  // namespace

DebugWindow::DebugWindow(bool noSkillList) {
    // Rectangles take left, bottom, right and top. Allocation does not throw, so any element can
    // be null, and the other methods test each one before using it.
    frameRatePanel_ = new (std::nothrow) UIRectangle(nullptr, 0.001f, 0.92f, 0.25f, 0.965f, nullptr, kPanelColour, true);
    statisticsPanel_ = new (std::nothrow) UIRectangle(nullptr, 0.26f, 0.92f, 0.75f, 0.965f, nullptr, kPanelColour, true);
    actorPanel_ = new (std::nothrow) UIRectangle(nullptr, 0.001f, 0.55f, 0.45f, 0.91f, nullptr, kPanelColour, true);
    actorCounts_ = new (std::nothrow) UIString(nullptr, 0.01f, 0.815f, "", kLineSize);
    actorTitle_ = new (std::nothrow) UIString(nullptr, 0.01f, 0.86f, "", kLineSize);
    frameRate_ = new (std::nothrow) UIString(nullptr, 0.01f, 0.925f, "", kLineSize);
    statistics_ = new (std::nothrow) UIString(nullptr, 0.27f, 0.925f, "", kLineSize);
    if (!noSkillList) {
        // A text window takes a width and height instead of a right and top edge: it covers 0.01
        // to 0.44 across and 0.56 to 0.81 up, inside the actor panel and just below the counts
        // line at 0.815.
        skillList_ = new (std::nothrow) UITextWin(nullptr, 0.01f, 0.56f, 0.43f, 0.25f);
        if (skillList_) skillList_->SetFont(kSkillFont, kSkillFontSize, 1.0f);
    }
    // Each bar starts with no width at the left edge; updateBars gives it its place before showing
    // it.
    for (int i = 0; i < kBars; ++i)
        bars_[i] = new (std::nothrow) UIRectangle(nullptr, kBarLeft, kBarBottom, kBarLeft, kBarTop, nullptr, kBarColours[i % 6], true);
    lastStatsTime_ = KxDirector::instance()->clock;
}

// The elements are counted objects; letting go of them here deletes them.
DebugWindow::~DebugWindow() = default;

void DebugWindow::showActorElements(bool show) {
    for (UIElement* e : {static_cast<UIElement*>(actorPanel_.get()), static_cast<UIElement*>(actorCounts_.get()),
                         static_cast<UIElement*>(actorTitle_.get()), static_cast<UIElement*>(skillList_.get())}) {
        if (!e) continue;
        if (show) e->Show();
        else e->Hide();
    }
}

// Only a change of visible does anything, so going from the short form to the full one needs a
// hide first. Hiding ignores full and so also clears what an earlier full showing put up.
void DebugWindow::setVisible(bool visible, bool full) {
    if (visible == visible_) return;
    visible_ = visible;
    auto set = [visible](UIElement* e) {
        if (!e) return;
        if (visible) e->Show();
        else e->Hide();
    };
    set(frameRatePanel_);
    set(frameRate_);
    if (visible && !full) return;
    // While no actor is shown the panel stays hidden, but its text elements are still shown,
    // because showActor has emptied them.
    if (!visible || !noActorShown_) set(actorPanel_);
    set(actorTitle_);
    set(actorCounts_);
    set(skillList_);
    set(statisticsPanel_);
    set(statistics_);
}

void DebugWindow::showActor(KxActor* actor, int count) {
    if (!actor) {
        for (UIString* line : {actorTitle_.get(), actorCounts_.get()})
            if (line) line->SetText("");
        if (skillList_) skillList_->SetText("");
        showActorElements(false);
        noActorShown_ = true;
        return;
    }
    const gameflow::ActorSnapshotData* data = gameflow::snapshotOf(actor);
    if (!data) return;
    // The markup colours only the group prefix: push and pop keep the colour from running into the
    // actor's own text.
    std::string title = count > 1 ? format("[push][color 0.9 0.6 0.3]Group %d [pop]", count) : std::string();
    title += std::string(actor->GetTypeName()) + " " + actor->GetDescription() + " " + actor->GetInstName();
    if (actorTitle_) actorTitle_->SetText(title.c_str());
    const SceneGraphStats& s = data->stats;
    if (actorCounts_)
        actorCounts_->SetText(format("v %d p %d t %d %d", s.objects, s.nodes, s.volumes, s.actors).c_str());
    if (skillList_) {
        std::string list;
        // The numbering starts at 1 and follows GetNextSkill's order, as runSelectedActorSkill
        // does, so the two digits printed here are the two digits to type for that skill.
        int iterator = 0, number = 1;
        while (const KxSkillInfo* skill = actor->GetNextSkill(iterator))
            list += format("%02d  %s %.2f\n", number++, skill->name.c_str(), static_cast<double>(skill->duration));
        skillList_->SetText(list.c_str());
    }
    // The texts are written even while the overlay is hidden. Clearing noActorShown_ lets the next
    // full setVisible bring up the panel with them.
    noActorShown_ = false;
    if (visible_) showActorElements(true);
}

void DebugWindow::update(int frameCount) {
    unsigned geometry[3];
    // Reading and then clearing on each call makes every reading cover just the drawing since the
    // previous call; without the clear, the sums would count the same geometry repeatedly.
    NiGeometry::GetGeomStats(geometry[0], geometry[1], geometry[2]);
    NiGeometry::ClearGeomStats();
    for (int i = 0; i < 3; ++i) add(sums.geometry[i], sums.geometryMax[i], geometry[i]);
    unsigned total = 0;
    if (const NiRenderer* renderer = KxVisualParams::sm_spRenderer) {
        unsigned frame[5];
        renderer->GetFrameStats(frame);
        for (int i = 0; i < 5; ++i) add(sums.renderer[i], sums.rendererMax[i], frame[i]);
        unsigned free = 0;
        renderer->GetMemoryStats(total, free);
        // Both values are unsigned, so a free figure above the total counts as nothing used
        // instead of wrapping round to a huge number.
        add(sums.used, sums.usedMax, total > free ? total - free : 0);
    }

    const KxDirector* director = KxDirector::instance();
    if (director->clock - lastStatsTime_ < kStatsPeriod) return;
    const int frames = frameCount - lastStatsFrame_;
    // The rate comes from the director's frameTime, not from the frames counted here: 0.02 gives
    // "50.0 fps 20.0 ms", and zero gives 0.0 fps instead of a division by zero.
    const float frameTime = director->frameTime;
    if (frameRate_)
        frameRate_->SetText(format("%.1f fps %.1f ms", frameTime > 0.0f ? 1.0 / frameTime : 0.0, frameTime * 1000.0).c_str());
    // The average use is set against the latest total: 48 MB used of 64 MB prints 49152K and
    // 75.0%. Without a renderer total stays 0 and so does the percentage.
    const double used = frames > 0 ? double(sums.used) / frames : 0.0;
    const double usedPercent = total > 0 ? used * 100.0 / total : 0.0;
    if (statistics_)
        statistics_->SetText(format("v %d p %d t %d %dK %5.1f%%", average(sums.geometry[0], frames),
                                    average(sums.geometry[1], frames), average(sums.geometry[2], frames),
                                    static_cast<int>(used / 1024.0), usedPercent)
                                 .c_str());
    // Sums, time and frame number restart together; otherwise the next averages would divide one
    // period's sums by another period's frames.
    sums = FrameSums();
    lastStatsTime_ = director->clock;
    lastStatsFrame_ = frameCount;
    updateBars();
}

// Reached only through update's once-a-period part unless called directly, so a change of
// barsShown shows with the next statistics line. While the bars are off the counters are not
// zeroed here.
void DebugWindow::updateBars() {
    if (!barsShown) {
        for (const NiPointer<UIRectangle>& b : bars_)
            if (b && b->IsShown()) b->Hide();
        return;
    }
    double cycles[kBars], total = 0.0;
    for (int i = 0; i < kBars; ++i) {
        cycles[i] = static_cast<double>(KxCycleCounter::Get(i));
        KxCycleCounter::Zero(i);
        total += cycles[i];
    }
    double shares[kBars], shareSum = 0.0;
    for (int i = 0; i < kBars; ++i) {
        // Small counters are raised to the floor, then all shares are divided by their new sum so
        // the strip keeps its length. If one of the 30 counters holds all the cycles, the sum is 1
        // + 29/320, about 1.09, and that bar gets about 92% of the strip.
        shares[i] = std::max(total > 0.0 ? cycles[i] / total : 0.0, double(kMinBarShare));
        shareSum += shares[i];
    }
    float x = kBarLeft;
    for (int i = 0; i < kBars; ++i) {
        const float width = static_cast<float>(shares[i] / shareSum * kBarSpan);
        if (bars_[i]) {
            bars_[i]->Reshape(x, kBarBottom, width, kBarTop - kBarBottom);
            if (!bars_[i]->IsShown()) bars_[i]->Show();
        }
        // The position moves on even when a bar is missing, so the others keep their places.
        x += width;
    }
}
