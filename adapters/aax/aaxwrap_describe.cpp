/*
 * Fills the host's describe objects for the module. AAXWrap_DescribeEffect asks for an effect
 * descriptor, has AAXWrap_DescribeConfigurations fill it, adds it under its identifier only on
 * success, and names manufacturer, package and version in every case. DescribeConfigurations
 * reuses one component descriptor for the mono and then the stereo stem, having
 * AAXWrap_DescribeComponent declare the context fields in the order AAXWrap_RenderContext lays
 * them out. It then registers the two create procedures, the page table and the meter
 * descriptions.
 */
#include "adapters/aax/aaxwrap_describe.h"

#include "adapters/aax/aaxwrap_context.h"
#include "adapters/aax/aaxwrap_gui.h"
#include "adapters/aax/aaxwrap_parameters.h"
#include "adapters/aax/aaxwrap_render.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr char kProductName[] = "Tallowmere";
constexpr char kManufacturerName[] = "Brindlex";
constexpr uint32_t kPackageVersion = 1;
// The private block of field 7 holds the adapter's address.
constexpr int32_t kAdapterBlockBytes = 8;
// ResetFieldData copies a pointer into this block, so a pointer must fit.
static_assert(sizeof(void*) <= kAdapterBlockBytes);

struct MeterDescription {
    AAX_CTypeID id;
    const char* name;
    AAX_CPropertyValue kind;
};

// All six meters are described once for the effect; each component's meter field then lists the
// ones it uses.
constexpr MeterDescription kMeters[] = {
    {kAAXWrap_MeterInLeft, "LeftIn", AAX_eMeterType_Input},
    {kAAXWrap_MeterInRight, "RightIn", AAX_eMeterType_Input},
    {kAAXWrap_MeterOutLeft, "LeftOut", AAX_eMeterType_Output},
    {kAAXWrap_MeterOutRight, "RightOut", AAX_eMeterType_Output},
    {kAAXWrap_MeterGR1, "GR1", AAX_eMeterType_CLGain},
    {kAAXWrap_MeterGR2, "GR2", AAX_eMeterType_EGGain},
};

} // namespace

AAX_Result AAXWrap_DescribeEffect(AAX_ICollection* collection) {
    if (!collection)
        return AAX_ERROR_NULL_OBJECT;
    char effectID[64];
    // The text comes out equal to kAAXWrap_EffectID; snprintf cuts a longer name at 63 characters
    // instead of overrunning.
    std::snprintf(effectID, sizeof effectID, "com.brindlex.%s.aax", kProductName);
    // Stays AAX_ERROR_NULL_OBJECT when the host gives no descriptor, while the package is still
    // named below.
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    if (AAX_IEffectDescriptor* effect = collection->NewDescriptor()) {
        result = AAXWrap_DescribeConfigurations(effect);
        if (result == AAX_SUCCESS)
            collection->AddEffect(effectID, effect);
    }
    collection->SetManufacturerName(kManufacturerName);
    collection->AddPackageName(kProductName);
    collection->SetPackageVersion(kPackageVersion);
    return result;
}

AAX_Result AAXWrap_DescribeConfigurations(AAX_IEffectDescriptor* effect) {
    // A null effect gives no component and ends with AAX_ERROR_NULL_OBJECT.
    AAX_IComponentDescriptor* component = effect ? effect->NewComponentDescriptor() : nullptr;
    if (!component)
        return AAX_ERROR_NULL_OBJECT;
    effect->AddName(kProductName);
    effect->AddCategory(AAX_ePlugInCategory_Dynamics);
    AAX_IPropertyMap* properties = effect->NewPropertyMap();
    if (!properties)
        return AAX_ERROR_NULL_OBJECT;
    effect->SetProperties(properties);
    for (const AAX_EStemFormat stem : {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo}) {
        // Clearing between stems keeps the mono pass's fields and meters out of the stereo
        // component.
        component->Clear();
        AAXWrap_DescribeComponent(stem, component);
        effect->AddComponent(component);
    }
    effect->AddProcPtr(&AAXWrap_Parameters::Create, kAAX_ProcPtrID_Create_EffectParameters);
    effect->AddProcPtr(&AAXWrap_GUI::Create, kAAX_ProcPtrID_Create_EffectGUI);
    effect->AddResourceInfo(AAX_eResourceType_PageTable, "PageTable.xml");
    // A failing property map returns at once, leaving the meters before it described.
    for (const MeterDescription& meter : kMeters) {
        AAX_IPropertyMap* meterProperties = effect->NewPropertyMap();
        if (!meterProperties)
            return AAX_ERROR_NULL_OBJECT;
        meterProperties->AddProperty(AAX_eProperty_Meter_Type, meter.kind);
        meterProperties->AddProperty(AAX_eProperty_Meter_Orientation, 0);
        effect->AddMeterDescription(meter.id, meter.name, meterProperties);
    }
    return AAX_SUCCESS;
}

// Each field index must match its slot in AAXWrap_RenderContext, or the render reads the wrong
// pointer.
void AAXWrap_DescribeComponent(AAX_EStemFormat stem, AAX_IComponentDescriptor* component) {
    const bool mono = stem == AAX_eStemFormat_Mono;
    component->AddAudioIn(kAAXWrap_AudioIn);
    component->AddAudioOut(kAAXWrap_AudioOut);
    component->AddAudioBufferLength(kAAXWrap_BufferLength);
    component->AddSampleRate(kAAXWrap_SampleRate);
    component->AddClock(kAAXWrap_Clock);
    // Field 5 is declared so the later fields keep their slots.
    component->AddPrivateData(kAAXWrap_Unused, 4);
    component->AddMIDINode(kAAXWrap_Transport, AAX_eMIDINodeType_Transport, "Transport", 0xFFFF);
    // ResetFieldData writes the parameters object's address here; the render reaches it through
    // the context's adapter field.
    component->AddPrivateData(kAAXWrap_Adapter, kAdapterBlockBytes);
    // Mono lists four meters and stereo six; the render's meters field holds one value per listed
    // meter, in list order.
    if (mono)
        component->AddMeters(kAAXWrap_Meters, kAAXWrap_MonoMeters,
                             static_cast<uint32_t>(std::size(kAAXWrap_MonoMeters)));
    else
        component->AddMeters(kAAXWrap_Meters, kAAXWrap_StereoMeters,
                             static_cast<uint32_t>(std::size(kAAXWrap_StereoMeters)));
    component->AddSideChainIn(kAAXWrap_SideChain);

    AAX_IPropertyMap* properties = component->NewPropertyMap();
    // Without a property map the component keeps its fields but gets no render procedure, and the
    // caller is not told.
    if (!properties)
        return;
    properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(AAX_FourCC("BNXA")));
    properties->AddProperty(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(AAX_FourCC("VORE")));
    // Only these plug-in IDs differ between the two components.
    properties->AddProperty(AAX_eProperty_PlugInID_Native,
                            static_cast<AAX_CPropertyValue>(AAX_FourCC(mono ? "RTMN" : "RTST")));
    properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite,
                            static_cast<AAX_CPropertyValue>(AAX_FourCC(mono ? "ASMN" : "ASST")));
    properties->AddProperty(AAX_eProperty_InputStemFormat, stem);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, stem);
    properties->AddProperty(AAX_eProperty_CanBypass, 1);
    properties->AddProperty(AAX_eProperty_SupportsSideChainInput, 1);
    // The render procedure is bound together with these properties.
    component->AddProcessProc_Native(&AAXWrap_RenderAudio, properties);
}
