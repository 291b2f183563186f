#include "platform/vstgui/cview.h"

#include "platform/vstgui/cbitmap.h"

CView::~CView() {
    if (pBackground)
        pBackground->forget();
}

void CView::setBackground(CBitmap* background) {
    if (background)
        background->remember();
    if (pBackground)
        pBackground->forget();
    pBackground = background;
}
