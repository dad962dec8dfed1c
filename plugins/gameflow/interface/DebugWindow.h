#pragma once
// The puzzle editor's debug overlay: the frame rate, the render statistics averaged over
// about a second, a strip of timing bars from the cycle counters, and what the selected
// actor is made of (type, description, instance, scene-graph counts, skills).
#include <string>

#include "ni/NiRefObject.h"
#include "stagecore/KxUI.h"

class KxActor;

class DebugWindow {
public:
    static constexpr int kBars = 30;

    // Every element made on the director's camera, hidden; noSkillList leaves out the list
    // of the actor's skills.
    explicit DebugWindow(bool noSkillList = false);
    ~DebugWindow();
    DebugWindow(const DebugWindow&) = delete;
    DebugWindow& operator=(const DebugWindow&) = delete;

    // Nothing when visible is unchanged. Showing shows the frame-rate panel and line, and
    // with full the actor's elements (unless no actor is shown) and the statistics; hiding
    // hides them all.
    void setVisible(bool visible, bool full);
    // The selection set calls it on every change: null empties and hides the actor's
    // elements; an actor without the game flow's record changes nothing. count > 1 titles
    // the actor as one of a group of that many.
    void showActor(KxActor* actor, int count);
    // Every poll: the frame's statistics are added up; once a second of the director's clock
    // has passed the lines are written and the bars drawn.
    void update(int frameCount);
    // The poll's name for update.
    void frame(long counter) { update(static_cast<int>(counter)); }
    // The bars from the cycle counters (read and zeroed) while they are switched on;
    // switched off, the bars go.
    void updateBars();

    bool isVisible() const { return visible_; }
    bool barsShown = false;

    // The elements, for tests and the editor's keys.
    UIString* actorCountsLine() const { return actorCounts_; }
    UIString* actorTitleLine() const { return actorTitle_; }
    UIString* frameRateLine() const { return frameRate_; }
    UIString* statisticsLine() const { return statistics_; }
    UITextWin* skillList() const { return skillList_; }
    UIRectangle* actorPanel() const { return actorPanel_; }
    UIRectangle* frameRatePanel() const { return frameRatePanel_; }
    UIRectangle* statisticsPanel() const { return statisticsPanel_; }
    UIRectangle* bar(int i) const { return i >= 0 && i < kBars ? bars_[i].get() : nullptr; }
    bool noActorShown() const { return noActorShown_; }

private:
    void showActorElements(bool show);
    NiPointer<UIRectangle> actorPanel_, frameRatePanel_, statisticsPanel_;
    NiPointer<UIString> actorCounts_, actorTitle_, frameRate_, statistics_;
    NiPointer<UITextWin> skillList_;
    float lastStatsTime_ = 0.0f;
    int lastStatsFrame_ = 0;
    bool visible_ = false;
    bool noActorShown_ = true;
    NiPointer<UIRectangle> bars_[kBars];
};
