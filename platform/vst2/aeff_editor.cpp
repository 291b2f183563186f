/*
 * Default editor behaviour: no rectangle, an open that records the parent but reports failure, and
 * leaving the effect when deleted.
 */
#include "platform/vst2/aeff_editor.h"

#include "platform/vst2/audio_effect.h"

AEffEditor::~AEffEditor() {
    if (effect && effect->getEditor() == this)
        effect->setEditor(nullptr);
}

bool AEffEditor::getRect(ERect** rect) {
    if (rect)
        *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return false;
}
