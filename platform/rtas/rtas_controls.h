#pragma once
// Controls of our RTAS layer: one value a host shows, automates and saves. The value is a signed
// 32-bit integer over its whole range (INT32_MIN the bottom, INT32_MAX the top); a control has a
// four-character identifier, a name, a default, a number of steps and a value text. Continuous
// controls also convert between the control value and a real value in their range.
//
// Every operation a host calls is virtual: a host reaches a module's controls through their
// tables only.
#include "platform/rtas/rtas_types.h"

#include <atomic>
#include <cstdint>

class CPluginControl {
public:
    static constexpr int32_t kNameLength = 31;

    CPluginControl(RTAS_OSType id, const char* name, bool automatable);
    virtual ~CPluginControl() = default;
    CPluginControl(const CPluginControl&) = delete;
    CPluginControl& operator=(const CPluginControl&) = delete;

    virtual RTAS_OSType GetID() const { return id; }
    virtual const char* GetName() const { return name; }
    virtual bool IsAutomatable() const { return automatable; }
    virtual int32_t GetValue() const { return value.load(std::memory_order_relaxed); }
    virtual void SetValue(int32_t v) { value.store(v, std::memory_order_relaxed); }
    virtual int32_t GetDefaultValue() const { return defaultValue; }
    virtual void SetDefaultValue(int32_t v) { defaultValue = v; }
    virtual int32_t GetNumSteps() const = 0;
    // The text of `controlValue`: at most maxLength characters and a terminating zero, so `text`
    // holds maxLength + 1 bytes. Nothing is written when maxLength is negative.
    virtual void GetValueString(char* text, int32_t maxLength, int32_t controlValue) = 0;
    // 0 continuous, 1 discrete.
    virtual int32_t GetKind() const = 0;

private:
    RTAS_OSType id;
    char name[kNameLength + 1] = {};
    bool automatable;
    // The host reads it while the effect's automation may write it from another thread.
    std::atomic<int32_t> value{0};
    int32_t defaultValue = 0;
};

class CPluginControl_Continuous : public CPluginControl {
public:
    CPluginControl_Continuous(RTAS_OSType id, const char* name, double min, double max, double defaultReal,
                              bool automatable);

    virtual void SetRange(double min, double max);
    virtual double GetMin() const { return min; }
    virtual double GetMax() const { return max; }
    // Linear over the range here.
    virtual int32_t ConvertContinuousToControl(double real) const;
    virtual double ConvertControlToContinuous(int32_t controlValue) const;

    int32_t GetNumSteps() const override { return 1000; }
    void GetValueString(char* text, int32_t maxLength, int32_t controlValue) override;
    int32_t GetKind() const override { return 0; }

private:
    double min;
    double max;
};

class CPluginControl_Discrete : public CPluginControl {
public:
    CPluginControl_Discrete(RTAS_OSType id, const char* name, int32_t min, int32_t max, int32_t defaultStep,
                            bool automatable);

    virtual int32_t GetMin() const { return min; }
    virtual int32_t GetMax() const { return max; }

    int32_t GetNumSteps() const override { return max >= min ? max - min + 1 : 1; }
    void GetValueString(char* text, int32_t maxLength, int32_t controlValue) override;
    int32_t GetKind() const override { return 1; }

private:
    int32_t min;
    int32_t max;
};
