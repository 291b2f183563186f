#pragma once
// A periodic timer that notifies its target on the editor's thread. The window system fires it
// from its event handling (the headless one when tests advance its clock).
#include <cstdint>

class CWindowSystem;

enum CMessageResult : int32_t {
    kMessageUnknown = 0,
    kMessageNotified = 1,
};

class CBaseObject {
public:
    virtual ~CBaseObject() = default;
    virtual CMessageResult notify(CBaseObject* sender, const char* message) { return kMessageUnknown; }
};

class CVSTGUITimer : public CBaseObject {
public:
    // The message a target receives each time the timer fires.
    static constexpr const char* kMsgTimer = "timer fired";

    explicit CVSTGUITimer(CBaseObject* target, int32_t fireTimeMs = 100);
    ~CVSTGUITimer() override;
    CVSTGUITimer(const CVSTGUITimer&) = delete;
    CVSTGUITimer& operator=(const CVSTGUITimer&) = delete;

    bool start();
    bool stop();
    // A running timer restarts with the new period.
    bool setFireTime(int32_t ms);
    int32_t getFireTime() const { return fireTime; }
    bool isRunning() const { return system != nullptr; }

    // Called by the window system: tells the target.
    void fire();

private:
    CBaseObject* target;
    int32_t fireTime;
    CWindowSystem* system = nullptr; // the one it runs in
};
