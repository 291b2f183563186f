#pragma once
// How the editor host window and the effect's host callback talk to their process.
#include <cstdint>

class AEffEditor;

class ITemplateProcess {
public:
    virtual ~ITemplateProcess() = default;
    virtual int16_t setControlValue(int32_t index, int32_t value) = 0;
    virtual int16_t getControlValue(int32_t index, int32_t* value) = 0;
    virtual int16_t getControlDefaultValue(int32_t index, int32_t* value) = 0;
    // Stores the custom UI, which the process then owns.
    virtual void setCustomUI(class ITemplateCustomUI* customUI) = 0;
    // Begin and end of an edit gesture on a control.
    virtual void touchControl(int32_t index) = 0;
    virtual void releaseControl(int32_t index) = 0;
    virtual void doTokenIdle() = 0;
    virtual void* getModuleHandle() = 0;
    virtual int16_t beginResourceAccess() = 0;
    virtual void endResourceAccess(int16_t previous) = 0;
    // The editor changed its size: the view and the host follow.
    virtual void resizeView() = 0;
    // Null without an effect or editor.
    virtual AEffEditor* getEditor() = 0;
};
