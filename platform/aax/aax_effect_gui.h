#pragma once
// The effect-GUI base of our AAX layer: reference counting, the module's object count and the
// answers of a GUI that shows nothing; and the wrapper through which a GUI talks to the host's
// view container.
#include "platform/aax/aax_interfaces.h"

#include <atomic>

class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    AAX_CEffectGUI();
    ~AAX_CEffectGUI() override;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    uint32_t AddRef() override;
    uint32_t Release() override;

    AAX_Result Initialize(AAX_IController* controller) override { return AAX_SUCCESS; }
    AAX_Result Uninitialize() override { return AAX_SUCCESS; }
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override { return AAX_SUCCESS; }
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override { return AAX_SUCCESS; }
    AAX_Result GetViewSize(AAX_Point* size) const override { return AAX_ERROR_NULL_OBJECT; }
    AAX_Result Draw(AAX_Rect* rect) override { return AAX_SUCCESS; }
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
    AAX_Result ParameterUpdated(AAX_CParamID id) override { return AAX_SUCCESS; }
    AAX_Result GetCustomLabel(AAX_CTypeID selector, char* text, int32_t size) const override {
        return AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result SetControlHighlightInfo(AAX_CParamID id, bool highlighted, int32_t colour) override {
        return AAX_SUCCESS;
    }

private:
    std::atomic<uint32_t> references{1};
};

// The host's view container as a GUI holds it (not owned: the host keeps it alive until it
// hands the GUI another one or none).
class AAX_VViewContainer {
public:
    explicit AAX_VViewContainer(AAX_IViewContainer* container) : container(container) {}

    int32_t GetType() const { return container ? container->GetType() : AAX_eViewContainer_Type_NULL; }
    void* GetPtr() const { return container ? container->GetPtr() : nullptr; }
    AAX_Result GetModifiers(uint32_t* modifiers) const {
        return container ? container->GetModifiers(modifiers) : AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result SetViewSize(const AAX_Point& size) const {
        return container ? container->SetViewSize(size) : AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) const {
        return container ? container->HandleParameterMouseDown(id, modifiers) : AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) const {
        return container ? container->HandleParameterMouseUp(id, modifiers) : AAX_ERROR_NULL_OBJECT;
    }

private:
    AAX_IViewContainer* container;
};

// Whether the secondary mouse button (the right one, or the left one when the system swaps
// them) is held down at this moment; always false where the system cannot say.
bool AAX_SecondaryMouseButtonDown();
