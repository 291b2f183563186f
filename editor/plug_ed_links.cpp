// Where the editor drives views of the other families: the meter, the time plot and response
// graphs, the preset and mods menus, and the mod files. Each function finds or uses its view
// through the registry by tag; until a family's class exists its pointer stays null and these
// do nothing, so every command still runs without the view (as in layouts that lack it).
#include "editor/plug_ed.h"

#include "core/param_enum.h"
#include "core/plug.h"
#include "editor/graphs/response_graphs.h"
#include "editor/graphs/time_plot.h"
#include "editor/meter/n_vu.h"

void PlugEd::findLinkedViews() {
    forgetLinkedViews();
    // The first control of the tag, when it is of the class.
    const auto first = [this](int32_t tag) -> CControl* {
        const int32_t i = findNextControl(tag, -1);
        return i >= 0 ? getControl(i) : nullptr;
    };
    dynamicResponseView = dynamic_cast<DynamicResponse*>(first(kGUIDynGraph));
    timeResponseView = dynamic_cast<TimeResponse*>(first(kGUITimeGraph));
    timePlotView = dynamic_cast<TimePlot*>(first(kGUITimePlot));
    vuView = dynamic_cast<nVU*>(first(kGUIVU));
    findMenus();
}

void PlugEd::forgetLinkedViews() {
    dynamicResponseView = nullptr;
    timeResponseView = nullptr;
    timePlotView = nullptr;
    presetMenu = nullptr;
    factorySetMenu = nullptr;
    vuView = nullptr;
}

void PlugEd::refreshMeter() {
    if (auto* vu = dynamic_cast<nVU*>(vuView))
        vu->setLevels(plug->getOutputLevel(0), plug->getOutputLevel(1), plug->getGainReduction(0),
                      plug->getGainReduction(1), plug->getNumOutputs(), plug->getClipLimiterGain());
}

void PlugEd::markTimePlotDirty() {
    if (timePlotView)
        timePlotView->setDirty(true);
}

void PlugEd::applyMeterMode() {
    if (auto* vu = dynamic_cast<nVU*>(vuView))
        vu->setMode(meterMode);
}

void PlugEd::applyMeterZoom() {
    if (auto* vu = dynamic_cast<nVU*>(vuView))
        vu->setZoom(vuZoom);
}

void PlugEd::applyGraphOptions() {
    if (auto* plot = dynamic_cast<TimePlot*>(timePlotView))
        plot->setDisplayOptions(graphOptions);
}
