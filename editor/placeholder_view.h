#pragma once
// Stand-ins for views whose classes are not built yet: a control of the element's size and tag
// (so the layout keeps its shape, the registry its tags and the host its hit tests), drawn as a
// quiet panel with the element's name, and a container stand-in for elements that hold others.
#include "editor_framework/cg_view_container.h"
#include "editor_framework/icontrol.h"
#include "platform/vstgui/ccontrol.h"

#include <string>

class PlaceholderView : public CControl {
public:
    PlaceholderView(const CRect& size, CControlListener* listener, int32_t tag, const char* elementName);

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    const std::string& getElementName() const { return elementName; }

private:
    std::string elementName;
};

class PlaceholderContainer : public nCGViewContainer, public iControl {
public:
    PlaceholderContainer(const CRect& size, CFrame* frame, int32_t tag, const char* elementName);

    void setDirty(bool val = true) override { nCGViewContainer::setDirty(val); }
    bool isTypeOf(const char* type) const override;
    const std::string& getElementName() const { return elementName; }

private:
    std::string elementName;
};
