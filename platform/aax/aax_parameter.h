#pragma once
// Parameters of our AAX layer: an identifier, a name, a normalised value (0..1) with its default,
// a taper that maps it to the real value and a display delegate that writes the real value as
// text. The parameter manager of an effect owns them.
//
// Threads: the value is atomic (the host's main thread writes it, any thread may read it); the
// rest is set up before the host sees the parameter.
#include "platform/aax/aax_types.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>

using AAX_CString = std::string;

template <class T>
class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T NormalizedToReal(double normalised) const = 0;
    virtual double RealToNormalized(T real) const = 0;
};

template <class T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T value, AAX_CString* text) const = 0;
    virtual bool ValueToString(T value, int32_t maxLength, AAX_CString* text) const = 0;
    // No text entry unless a delegate offers it.
    virtual bool StringToValue(const AAX_CString& text, T* value) const { return false; }
};

// A straight line from the normalised range onto [low, high].
template <class T>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T low = 0, T high = 1) : low(low), high(high) {}
    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T NormalizedToReal(double normalised) const override {
        return static_cast<T>(low + std::clamp(normalised, 0.0, 1.0) * (high - low));
    }
    double RealToNormalized(T real) const override {
        if (high == low)
            return 0.0;
        return std::clamp((static_cast<double>(real) - low) / (static_cast<double>(high) - low), 0.0, 1.0);
    }

private:
    T low;
    T high;
};

// Off below one half, on from there.
template <class T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T NormalizedToReal(double normalised) const override { return static_cast<T>(normalised >= 0.5); }
    double RealToNormalized(T real) const override { return real ? 1.0 : 0.0; }
};

// One text for false and one for true.
template <class T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
        : falseText(falseText),
          trueText(trueText) {}
    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    bool ValueToString(T value, AAX_CString* text) const override {
        *text = value ? trueText : falseText;
        return true;
    }
    bool ValueToString(T value, int32_t maxLength, AAX_CString* text) const override {
        ValueToString(value, text);
        if (maxLength > 0 && text->size() > static_cast<std::size_t>(maxLength))
            text->resize(static_cast<std::size_t>(maxLength));
        return true;
    }
    bool StringToValue(const AAX_CString& text, T* value) const override {
        if (text == trueText || text == falseText) {
            *value = static_cast<T>(text == trueText);
            return true;
        }
        return false;
    }

private:
    AAX_CString falseText;
    AAX_CString trueText;
};

class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;

    virtual AAX_CParamID Identifier() const = 0;
    virtual const AAX_CString& Name() const = 0;
    virtual double GetNormalizedValue() const = 0;
    // Stores a value (clamped to 0..1; a non-finite one is ignored).
    virtual void UpdateNormalizedValue(double normalised) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual int32_t GetNumberOfSteps() const = 0;
    virtual void SetNumberOfSteps(int32_t steps) = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual void SetType(AAX_EParameterType type) = 0;
    virtual bool Automatable() const = 0;
    // The text of a normalised value; maxLength 0 or less asks for no limit.
    virtual bool GetValueString(double normalised, int32_t maxLength, AAX_CString* text) const = 0;
    virtual bool GetNormalizedValueFromString(const AAX_CString& text, double* normalised) const = 0;
    // The value read as a switch (true from one half up).
    bool GetValueAsBool() const { return GetNormalizedValue() >= 0.5; }
};

template <class T>
class AAX_CParameter : public AAX_IParameter {
public:
    // The taper and display delegates are copied.
    AAX_CParameter(AAX_CParamID id, const AAX_CString& name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                   const AAX_IDisplayDelegate<T>& display, bool automatable)
        : identifier(id ? id : ""),
          name(name),
          taper(taper.Clone()),
          display(display.Clone()),
          automatable(automatable) {
        defaultNormalised = this->taper->RealToNormalized(defaultValue);
        value.store(defaultNormalised);
    }

    AAX_CParamID Identifier() const override { return identifier.c_str(); }
    const AAX_CString& Name() const override { return name; }
    double GetNormalizedValue() const override { return value.load(std::memory_order_relaxed); }
    void UpdateNormalizedValue(double normalised) override {
        if (std::isfinite(normalised))
            value.store(std::clamp(normalised, 0.0, 1.0), std::memory_order_relaxed);
    }
    double GetNormalizedDefaultValue() const override { return defaultNormalised; }
    int32_t GetNumberOfSteps() const override { return steps; }
    void SetNumberOfSteps(int32_t count) override { steps = count; }
    AAX_EParameterType GetType() const override { return type; }
    void SetType(AAX_EParameterType kind) override { type = kind; }
    bool Automatable() const override { return automatable; }
    bool GetValueString(double normalised, int32_t maxLength, AAX_CString* text) const override {
        const T real = taper->NormalizedToReal(normalised);
        return maxLength > 0 ? display->ValueToString(real, maxLength, text) : display->ValueToString(real, text);
    }
    bool GetNormalizedValueFromString(const AAX_CString& text, double* normalised) const override {
        T real{};
        if (!display->StringToValue(text, &real))
            return false;
        *normalised = taper->RealToNormalized(real);
        return true;
    }

private:
    AAX_CString identifier;
    AAX_CString name;
    std::unique_ptr<AAX_ITaperDelegate<T>> taper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> display;
    bool automatable;
    double defaultNormalised = 0.0;
    std::atomic<double> value{0.0};
    int32_t steps = 2;
    AAX_EParameterType type = AAX_eParameterType_Continuous;
};
