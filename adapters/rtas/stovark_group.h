#pragma once
// The module's plug-in group: one per loaded module, made by NewPlugIn, with four effect types:
// mono and stereo, each real-time ('RTMN', 'RTST') and AudioSuite ('ASMN', 'ASST').
#include "platform/rtas/rtas_group.h"

class CStovarkGroup : public CEffectGroup {
public:
    CStovarkGroup();
    // The kit's initialisation, then the view kind "NoUIView" that makes the editor's view.
    void initialize() override;
    void createEffectTypes() override;
};

// The effect types' creators: a new process, or null.
CEffectProcess* createAudioSuiteProcess();
CEffectProcess* createRealTimeProcess();
