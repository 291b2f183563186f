#pragma once
// The host's describe objects: a collection that records what a module describes (effects,
// their components with context fields, properties and procedures, meters, resources), in
// plain structures a host or test reads afterwards. Each kind of object can be refused, as a
// host that cannot supply it would.
#include "platform/aax/aax_interfaces.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tallowmere::aaxhost {

class PropertyMap : public AAX_IPropertyMap {
public:
    AAX_Result AddProperty(AAX_CTypeID property, AAX_CPropertyValue value) override;
    bool GetProperty(AAX_CTypeID property, AAX_CPropertyValue* value) const override;
    // The value, or `otherwise` when the property is absent.
    AAX_CPropertyValue get(AAX_CTypeID property, AAX_CPropertyValue otherwise = -1) const;

    std::map<AAX_CTypeID, AAX_CPropertyValue> values;
};

enum class FieldKind { audioIn, audioOut, bufferLength, sampleRate, clock, privateData, midiNode, meters, sideChain };

struct FieldDescription {
    AAX_CFieldIndex index = 0;
    FieldKind kind = FieldKind::privateData;
    int32_t bytes = 0;        // private data
    int32_t nodeType = 0;     // MIDI node
    std::string name;         // MIDI node
    uint32_t channelMask = 0; // MIDI node
    std::vector<AAX_CTypeID> meters;
};

struct ComponentDescription {
    std::vector<FieldDescription> fields;
    AAX_CProcessProc process = nullptr;
    PropertyMap properties;
    // The field of that kind; null when none.
    const FieldDescription* field(FieldKind kind) const;
};

struct MeterDescription {
    AAX_CTypeID id = 0;
    std::string name;
    PropertyMap properties;
};

struct EffectDescription {
    std::string id;
    std::string name;
    uint32_t category = 0;
    PropertyMap properties;
    bool propertiesSet = false;
    std::vector<ComponentDescription> components;
    std::map<AAX_CProcPtrID, AAX_CCreateProc> procedures;
    std::vector<std::pair<AAX_CTypeID, std::string>> resources;
    std::vector<MeterDescription> meters;
};

// Which describe objects the host refuses to make (tests of a module's answers).
struct Refusals {
    bool effect = false;
    bool component = false;
    bool effectProperties = false;
    bool componentProperties = false;
};

class ComponentDescriptor : public AAX_IComponentDescriptor {
public:
    explicit ComponentDescriptor(const Refusals& refusals) : refusals(refusals) {}
    AAX_Result Clear() override;
    AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
    AAX_Result AddSampleRate(AAX_CFieldIndex field) override;
    AAX_Result AddClock(AAX_CFieldIndex field) override;
    AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t bytes) override;
    AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name, uint32_t channelMask) override;
    AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* ids, uint32_t count) override;
    AAX_Result AddSideChainIn(AAX_CFieldIndex field) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) override;

    ComponentDescription current;

private:
    static FieldDescription make(AAX_CFieldIndex index, FieldKind kind);
    AAX_Result add(AAX_CFieldIndex index, FieldKind kind);
    AAX_Result add(FieldDescription field);
    const Refusals& refusals;
    std::vector<std::unique_ptr<PropertyMap>> maps;
};

class EffectDescriptor : public AAX_IEffectDescriptor {
public:
    explicit EffectDescriptor(const Refusals& refusals) : refusals(refusals) {}
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
    AAX_Result AddName(const char* name) override;
    AAX_Result AddCategory(uint32_t category) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties(AAX_IPropertyMap* properties) override;
    AAX_Result AddProcPtr(AAX_CCreateProc proc, AAX_CProcPtrID id) override;
    AAX_Result AddResourceInfo(AAX_CTypeID type, const char* name) override;
    AAX_Result AddMeterDescription(AAX_CTypeID id, const char* name, AAX_IPropertyMap* properties) override;

    EffectDescription description;

private:
    const Refusals& refusals;
    std::vector<std::unique_ptr<ComponentDescriptor>> componentDescriptors;
    std::vector<std::unique_ptr<PropertyMap>> maps;
};

class Collection : public AAX_ICollection {
public:
    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;
    AAX_Result SetPackageVersion(uint32_t version) override;

    // The effect added under that identifier; null when none.
    const EffectDescription* effect(const std::string& id) const;

    Refusals refusals;
    std::vector<EffectDescription> effects;
    std::string manufacturer;
    std::vector<std::string> packages;
    uint32_t packageVersion = 0;

private:
    std::vector<std::unique_ptr<EffectDescriptor>> descriptors;
};

} // namespace tallowmere::aaxhost
