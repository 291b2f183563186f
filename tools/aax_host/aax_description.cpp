/*
 * Records, as plain data a host tool can inspect, everything a plug-in's description code declares
 * through the AAX descriptor interfaces. A Collection hands out EffectDescriptors, each of which
 * hands out ComponentDescriptors, and each of these hands out PropertyMaps. Every owner keeps what
 * it creates in a vector of unique_ptr, so each returned pointer lives as long as its owner. A
 * component's fields and process procedure build up in `current`, which AddComponent copies into
 * the effect's description; AddEffect then copies that description into the collection under its
 * id. Because both steps copy, later edits to a descriptor never reach anything already added, and
 * each New* method returns null when its flag in `refusals` is set.
 */
#include "tools/aax_host/aax_description.h"

namespace tallowmere::aaxhost {
namespace {

// Turns null text into an empty string, because building a std::string from a null pointer is
// undefined behaviour.
const char* orEmpty(const char* text) { return text ? text : ""; }

} // namespace

// ---- PropertyMap ----

AAX_Result PropertyMap::AddProperty(AAX_CTypeID property, AAX_CPropertyValue value) {
    // Adding a property that is already present replaces its earlier value. This always succeeds.
    values[property] = value;
    return AAX_SUCCESS;
}

// Returns false and leaves *value untouched when the property is absent. A null value pointer just
// tests whether the property is present.
bool PropertyMap::GetProperty(AAX_CTypeID property, AAX_CPropertyValue* value) const {
    const auto found = values.find(property);
    if (found == values.end())
        return false;
    if (value)
        *value = found->second;
    return true;
}

// For example, an absent property asked for with otherwise = 7 gives 7, because GetProperty leaves
// the preset value alone.
AAX_CPropertyValue PropertyMap::get(AAX_CTypeID property, AAX_CPropertyValue otherwise) const {
    AAX_CPropertyValue value = otherwise;
    GetProperty(property, &value);
    return value;
}

// ---- ComponentDescriptor ----

const FieldDescription* ComponentDescription::field(FieldKind kind) const {
    // Several fields may share a kind under different indexes; only the first one declared is
    // returned.
    for (const FieldDescription& f : fields) {
        if (f.kind == kind)
            return &f;
    }
    return nullptr;
}

// Resets the fields, the process procedure and the properties together.
AAX_Result ComponentDescriptor::Clear() {
    current = ComponentDescription{};
    return AAX_SUCCESS;
}

// Sets only the index and the kind; every other member keeps FieldDescription's default.
FieldDescription ComponentDescriptor::make(AAX_CFieldIndex index, FieldKind kind) {
    FieldDescription f;
    f.index = index;
    f.kind = kind;
    return f;
}

AAX_Result ComponentDescriptor::add(AAX_CFieldIndex index, FieldKind kind) { return add(make(index, kind)); }

// Rejects a negative index and a repeated index, both with AAX_ERROR_NULL_OBJECT. For example,
// AddAudioIn(0) followed by AddAudioOut(0) keeps only the input.
AAX_Result ComponentDescriptor::add(FieldDescription field) {
    if (field.index < 0)
        return AAX_ERROR_NULL_OBJECT;
    for (const FieldDescription& f : current.fields) {
        if (f.index == field.index)
            return AAX_ERROR_NULL_OBJECT; // declared twice
    }
    current.fields.push_back(std::move(field));
    return AAX_SUCCESS;
}

// Every Add* below goes through add, so the same index checks apply to each of them.
AAX_Result ComponentDescriptor::AddAudioIn(AAX_CFieldIndex field) { return add(field, FieldKind::audioIn); }
AAX_Result ComponentDescriptor::AddAudioOut(AAX_CFieldIndex field) { return add(field, FieldKind::audioOut); }
AAX_Result ComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field) {
    return add(field, FieldKind::bufferLength);
}
AAX_Result ComponentDescriptor::AddSampleRate(AAX_CFieldIndex field) { return add(field, FieldKind::sampleRate); }
AAX_Result ComponentDescriptor::AddClock(AAX_CFieldIndex field) { return add(field, FieldKind::clock); }
AAX_Result ComponentDescriptor::AddSideChainIn(AAX_CFieldIndex field) { return add(field, FieldKind::sideChain); }

AAX_Result ComponentDescriptor::AddPrivateData(AAX_CFieldIndex field, int32_t bytes) {
    FieldDescription f = make(field, FieldKind::privateData);
    // The byte count is stored as given, without any check.
    f.bytes = bytes;
    return add(f);
}

AAX_Result ComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name,
                                            uint32_t channelMask) {
    FieldDescription f = make(field, FieldKind::midiNode);
    f.nodeType = nodeType;
    f.name = orEmpty(name);
    f.channelMask = channelMask;
    return add(f);
}

AAX_Result ComponentDescriptor::AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* ids, uint32_t count) {
    FieldDescription f = make(field, FieldKind::meters);
    // A null ids pointer leaves the meter list empty whatever count says; otherwise count ids are
    // copied.
    if (ids)
        f.meters.assign(ids, ids + count);
    return add(f);
}

// The map belongs to this descriptor, and the returned pointer stays valid while the descriptor
// lives.
AAX_IPropertyMap* ComponentDescriptor::NewPropertyMap() {
    if (refusals.componentProperties)
        return nullptr;
    maps.push_back(std::make_unique<PropertyMap>());
    return maps.back().get();
}

AAX_Result ComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) {
    // Only PropertyMaps from this code pass the cast; any other map, or a null one, is refused. A
    // later successful call replaces both the procedure and the properties.
    auto* map = dynamic_cast<PropertyMap*>(properties);
    if (!proc || !map)
        return AAX_ERROR_NULL_OBJECT;
    current.process = proc;
    // The map is copied, so changing it after this call does not change the component.
    current.properties = *map;
    return AAX_SUCCESS;
}

// ---- EffectDescriptor ----

AAX_IComponentDescriptor* EffectDescriptor::NewComponentDescriptor() {
    if (refusals.component)
        return nullptr;
    // Each component descriptor is given the effect's refusals, so component-level New* calls can
    // be refused too.
    componentDescriptors.push_back(std::make_unique<ComponentDescriptor>(refusals));
    return componentDescriptors.back().get();
}

AAX_Result EffectDescriptor::AddComponent(AAX_IComponentDescriptor* component) {
    auto* ours = dynamic_cast<ComponentDescriptor*>(component);
    if (!ours)
        return AAX_ERROR_NULL_OBJECT;
    // Copies a snapshot of `current`, so the same descriptor can be cleared and filled again for
    // another component.
    description.components.push_back(ours->current);
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddName(const char* name) {
    description.name = orEmpty(name);
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddCategory(uint32_t category) {
    // Categories add up bit by bit: declaring 1 and then 4 gives 5.
    description.category |= category;
    return AAX_SUCCESS;
}

AAX_IPropertyMap* EffectDescriptor::NewPropertyMap() {
    if (refusals.effectProperties)
        return nullptr;
    maps.push_back(std::make_unique<PropertyMap>());
    return maps.back().get();
}

AAX_Result EffectDescriptor::SetProperties(AAX_IPropertyMap* properties) {
    auto* map = dynamic_cast<PropertyMap*>(properties);
    if (!map)
        return AAX_ERROR_NULL_OBJECT;
    description.properties = *map;
    // Records that properties were set at all, apart from what the map holds.
    description.propertiesSet = true;
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddProcPtr(AAX_CCreateProc proc, AAX_CProcPtrID id) {
    if (!proc)
        return AAX_ERROR_NULL_OBJECT;
    // Adding the same id twice keeps only the later procedure.
    description.procedures[id] = proc;
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddResourceInfo(AAX_CTypeID type, const char* name) {
    description.resources.emplace_back(type, orEmpty(name));
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddMeterDescription(AAX_CTypeID id, const char* name, AAX_IPropertyMap* properties) {
    auto* map = dynamic_cast<PropertyMap*>(properties);
    // A meter whose map is null or foreign is not recorded at all.
    if (!map)
        return AAX_ERROR_NULL_OBJECT;
    description.meters.push_back({id, orEmpty(name), *map});
    return AAX_SUCCESS;
}

// ---- Collection ----

AAX_IEffectDescriptor* Collection::NewDescriptor() {
    if (refusals.effect)
        return nullptr;
    descriptors.push_back(std::make_unique<EffectDescriptor>(refusals));
    return descriptors.back().get();
}

AAX_Result Collection::AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) {
    auto* ours = dynamic_cast<EffectDescriptor*>(effect);
    // A null id is refused. Adding the same descriptor twice gives two separate entries.
    if (!ours || !effectID)
        return AAX_ERROR_NULL_OBJECT;
    effects.push_back(ours->description);
    // The id is set after the copy, so it overrides any id the description already held.
    effects.back().id = effectID;
    return AAX_SUCCESS;
}

AAX_Result Collection::SetManufacturerName(const char* name) {
    manufacturer = orEmpty(name);
    return AAX_SUCCESS;
}

AAX_Result Collection::AddPackageName(const char* name) {
    // Package names accumulate in the order they are added; duplicates are kept.
    packages.emplace_back(orEmpty(name));
    return AAX_SUCCESS;
}

AAX_Result Collection::SetPackageVersion(uint32_t version) {
    packageVersion = version;
    return AAX_SUCCESS;
}

const EffectDescription* Collection::effect(const std::string& id) const {
    // Returns the first effect with a matching id; ids are never checked for duplicates.
    for (const EffectDescription& e : effects) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

} // namespace tallowmere::aaxhost
