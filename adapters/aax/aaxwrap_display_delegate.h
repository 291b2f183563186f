#pragma once
// Parameter texts through the effect: the value an AAX parameter holds (0..1) is the effect's
// normalised value, which the effect writes as its own text. No text entry.
#include "core/plug.h"
#include "platform/aax/aax_parameter.h"

template <class T>
class AAXWrap_DisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAXWrap_DisplayDelegate(Plug* core, VstInt32 index) : core(core), index(index) {}

    AAXWrap_DisplayDelegate* Clone() const override { return new AAXWrap_DisplayDelegate(core, index); }
    bool ValueToString(T value, AAX_CString* text) const override {
        char buffer[64] = "";
        core->formatParameterValue(index, static_cast<float>(value), buffer, sizeof buffer);
        *text = buffer;
        return true;
    }
    // The effect's texts are short already; the host's limit is not applied.
    bool ValueToString(T value, int32_t maxLength, AAX_CString* text) const override {
        return ValueToString(value, text);
    }

private:
    Plug* core;
    VstInt32 index;
};
