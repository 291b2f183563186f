/*
 * Draws a panel in fixed colours inside an edge frame and, when the view is tall enough, the
 * element's name in the small font. The container class only records its name and answers to its
 * own type. In both classes a null name is stored as an empty string.
 */
#include "editor/placeholder_view.h"

#include "platform/vstgui/cdraw_context.h"

namespace {

const CColor kPanel = {31, 34, 39, 255};
const CColor kEdge = {60, 66, 76, 255};
const CColor kText = {138, 145, 156, 255};

} // namespace

PlaceholderView::PlaceholderView(const CRect& size, CControlListener* listener, int32_t tag, const char* elementName)
    : CControl(size, listener, tag),
      elementName(elementName ? elementName : "") {}

void PlaceholderView::draw(CDrawContext* context) {
    context->setFillColor(kPanel);
    context->fillRect(size);
    context->setFrameColor(kEdge);
    context->drawRect(size);
    // Views shorter than 12 pixels get only the panel and its edge, with no name.
    if (size.height() >= 12) {
        context->setFont(kNormalFontSmall);
        context->setFontColor(kText);
        context->drawString(elementName.c_str(), size);
    }
    setDirty(false);
}

bool PlaceholderView::isTypeOf(const char* type) const {
    return kitTypeIs(type, "PlaceholderView") || CControl::isTypeOf(type);
}

PlaceholderContainer::PlaceholderContainer(const CRect& size, CFrame* frame, int32_t tag, const char* elementName)
    : nCGViewContainer(size, frame, false),
      iControl(tag, size),
      elementName(elementName ? elementName : "") {}

bool PlaceholderContainer::isTypeOf(const char* type) const {
    return kitTypeIs(type, "PlaceholderContainer") || nCGViewContainer::isTypeOf(type);
}
