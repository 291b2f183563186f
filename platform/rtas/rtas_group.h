#pragma once
// The plug-in group of our RTAS layer: the one object a module presents to its host, with the
// maker's and the product's names and identifiers and the effect types, each of which makes
// processes of its kind (real-time or AudioSuite) through its creator.
//
// Everything a host calls is virtual: a host reaches a module's group through its tables.
#include "platform/rtas/rtas_types.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEffectProcess;

class CEffectType {
public:
    using Creator = CEffectProcess* (*)();

    virtual ~CEffectType() = default;
    CEffectType(const CEffectType&) = delete;
    CEffectType& operator=(const CEffectType&) = delete;

    virtual RTAS_OSType GetTypeID() const { return typeID; }
    virtual bool IsRealTime() const { return realTime; }
    // Takes every setting of `source` but the type's identifier and kind.
    virtual void copyTypeDefinition(const CEffectType& source);

    // Adding a capability twice keeps one.
    virtual void AddCapability(int32_t capability);
    virtual int32_t GetNumCapabilities() const { return static_cast<int32_t>(capabilities.size()); }
    virtual int32_t GetCapability(int32_t index) const;
    virtual void SetTypeSettings(int32_t first, int32_t second, int32_t third);
    virtual int32_t GetTypeSetting(int32_t index) const;
    virtual void SetKitSetting(int32_t value) { kitSetting = value; }
    virtual int32_t GetKitSetting() const { return kitSetting; }
    virtual void SetStemFormats(RTAS_StemFormat input, RTAS_StemFormat output);
    virtual RTAS_StemFormat GetInputStemFormat() const { return inputStem; }
    virtual RTAS_StemFormat GetOutputStemFormat() const { return outputStem; }
    virtual void SetProductID(RTAS_OSType id) { productID = id; }
    virtual RTAS_OSType GetProductID() const { return productID; }
    // Names separated by a newline, the long one first.
    virtual void SetNames(const char* text) { names = text ? text : ""; }
    virtual const char* GetNames() const { return names.c_str(); }
    virtual void SetCreator(Creator c) { creator = c; }
    virtual Creator GetCreator() const { return creator; }
    // A new process of this type with its stem formats set, or null; nothing thrown.
    virtual CEffectProcess* CreateProcess();

protected:
    CEffectType(RTAS_OSType id, bool realTime) : typeID(id), realTime(realTime) {}

private:
    RTAS_OSType typeID;
    bool realTime;
    std::vector<int32_t> capabilities;
    int32_t typeSettings[3] = {};
    int32_t kitSetting = 0;
    RTAS_StemFormat inputStem = kRTAS_StemMono;
    RTAS_StemFormat outputStem = kRTAS_StemMono;
    RTAS_OSType productID = 0;
    std::string names;
    Creator creator = nullptr;
};

class CEffectTypeRTAS : public CEffectType {
public:
    explicit CEffectTypeRTAS(RTAS_OSType id) : CEffectType(id, true) {}
};

class CEffectTypeAS : public CEffectType {
public:
    explicit CEffectTypeAS(RTAS_OSType id) : CEffectType(id, false) {}
};

class CEffectGroup {
public:
    CEffectGroup() = default;
    virtual ~CEffectGroup() = default;
    CEffectGroup(const CEffectGroup&) = delete;
    CEffectGroup& operator=(const CEffectGroup&) = delete;

    // The kit's own initialisation; nothing here.
    virtual void initialize() {}
    // Defines the types (AddEffectType); called once, at the first question about them.
    virtual void createEffectTypes() {}

    virtual void DefineManufacturerNamesAndID(const char* names, RTAS_OSType id);
    virtual void DefinePlugInNamesAndVersion(const char* names, int32_t version);
    virtual void AddGroupCapability(int32_t capability) { capabilities.push_back(capability); }
    // Takes ownership; null is ignored.
    virtual void AddEffectType(CEffectType* type);

    virtual const char* GetManufacturerNames() const { return manufacturerNames.c_str(); }
    virtual RTAS_OSType GetManufacturerID() const { return manufacturerID; }
    virtual const char* GetProductNames() const { return productNames.c_str(); }
    virtual int32_t GetVersion() const { return version; }
    virtual int32_t GetNumGroupCapabilities() const { return static_cast<int32_t>(capabilities.size()); }
    virtual int32_t GetGroupCapability(int32_t index) const;
    virtual int32_t GetNumEffectTypes();
    virtual CEffectType* GetEffectType(int32_t index);

private:
    void ensureTypes();

    std::string manufacturerNames;
    RTAS_OSType manufacturerID = 0;
    std::string productNames;
    int32_t version = 0;
    std::vector<int32_t> capabilities;
    std::vector<std::unique_ptr<CEffectType>> types;
    bool typesMade = false;
};

// The kit's process-wide lock (group creation and deletion).
std::recursive_mutex& RTAS_ProcessLock();
