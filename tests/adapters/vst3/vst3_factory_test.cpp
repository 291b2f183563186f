// The module's factory and class information, and the class id rule.
#include "adapters/vst3/vst3_factory.h"
#include "platform/vst3/utf16_text.h"
#include "tests/adapters/vst3/support/fake_effect.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// "VSE", 'ZRTq', then "Tallowmere" cut to 9 bytes, as four 32-bit numbers.
const TUID kExpectedClassId = INLINE_UID(0x5653455A, 0x52547154, 0x616C6C6F, 0x776D6572);

// Checks the class id text for two inputs, then has the SDK's own FUID parser read the first text
// back and compares the result with kExpectedClassId byte for byte.
TEST(VST3ClassId, TextFollowsTheUniqueIdAndProductName) {
    EXPECT_EQ(vst3ClassIdText(fourCharCode("ZRTq"), "Tallowmere"), "5653455A52547154616C6C6F776D6572");
    // Short names are padded with zero bytes; letter case is kept.
    EXPECT_EQ(vst3ClassIdText(fourCharCode("abcd"), "Ab"), "56534561626364416200000000000000");
    // The installed interface package reads the text as the same id.
    FUID parsed;
    // ASSERT ends the test if the text does not parse, so the comparison below only ever runs on
    // an id that fromString filled.
    ASSERT_TRUE(parsed.fromString(vst3ClassIdText(fourCharCode("ZRTq"), "Tallowmere").c_str()));
    EXPECT_TRUE(FUnknownPrivate::iidEqual(parsed.toTUID(), kExpectedClassId));
}

// Each test gets a fresh maker built on createFakeEffect. The counter is static because onDestroy
// is a plain function pointer that has no fixture object to reach.
struct FactoryFixture : ::testing::Test {
    static void onDestroy(CPluginFactory*) { ++destroyed; }
    // The fixture never resets this, so the test that counts destructions sets it to 0 first.
    static inline int destroyed = 0;
    VST3EffectMaker maker{&createFakeEffect};
};

// Queries the one class through all three class-info calls, then checks that indexes past either
// end are refused.
TEST_F(FactoryFixture, DescribesTheMakerAndTheOneClass) {
    CPluginFactory* factory = makeVST3Factory(&maker);
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Brindlex");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ(factory->countClasses(), 1);

    PClassInfo2 info2;
    ASSERT_EQ(factory->getClassInfo2(0, &info2), kResultOk);
    EXPECT_TRUE(FUnknownPrivate::iidEqual(info2.cid, kExpectedClassId));
    EXPECT_EQ(info2.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(info2.category, "Audio Module Class");
    EXPECT_STREQ(info2.name, "Tallowmere");
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.subCategories, "Fx|Dynamics");
    // The class's own vendor is empty even though the factory info names one.
    EXPECT_STREQ(info2.vendor, "");
    EXPECT_STREQ(info2.version, "1.0");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.0.2");

    PClassInfo info1;
    ASSERT_EQ(factory->getClassInfo(0, &info1), kResultOk);
    EXPECT_TRUE(FUnknownPrivate::iidEqual(info1.cid, kExpectedClassId));
    EXPECT_STREQ(info1.name, "Tallowmere");

    PClassInfoW infoW;
    ASSERT_EQ(factory->getClassInfoUnicode(0, &infoW), kResultOk);
    char name[64];
    // The Unicode info holds the name as UTF-16; narrowText copies it into this buffer, and sizeof
    // bounds the write.
    tallowmere::vst3::narrowText(infoW.name, name, sizeof name);
    EXPECT_STREQ(name, "Tallowmere");
    // subCategories stays a plain char string in PClassInfoW, so it is compared directly.
    EXPECT_STREQ(infoW.subCategories, "Fx|Dynamics");

    // There is exactly one class, so index 1 is past the end and -1 is before the start.
    EXPECT_NE(factory->getClassInfo2(1, &info2), kResultOk);
    EXPECT_NE(factory->getClassInfo(-1, &info1), kResultOk);
    factory->release();
}

// Each failed createInstance must clear the out pointer. The destroy hook fires on the factory's
// final release, not when instances come and go.
TEST_F(FactoryFixture, MakesEffectsByClassIdAndInterface) {
    destroyed = 0;
    // The second argument registers onDestroy, which the factory calls when it is destroyed.
    CPluginFactory* factory = makeVST3Factory(&maker, &FactoryFixture::onDestroy);
    IComponent* component = nullptr;
    ASSERT_EQ(factory->createInstance(reinterpret_cast<FIDString>(kExpectedClassId),
                                      reinterpret_cast<FIDString>(IComponent::iid.toTUID()),
                                      reinterpret_cast<void**>(&component)),
              kResultOk);
    ASSERT_NE(component, nullptr);
    // Processor and controller are the same object.
    IEditController* controller = nullptr;
    ASSERT_EQ(component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&controller)), kResultOk);
    // The adapter exposes one parameter more than the effect's kNumParams.
    EXPECT_EQ(controller->getParameterCount(), kNumParams + 1);
    // Each interface pointer holds its own reference on the one object, so both are released.
    controller->release();
    component->release();

    // A non-null sentinel, so the checks below prove that createInstance wrote nullptr rather than
    // leaving the pointer untouched.
    void* none = reinterpret_cast<void*>(1);
    const TUID unknownClass = INLINE_UID(1, 2, 3, 4);
    EXPECT_EQ(factory->createInstance(reinterpret_cast<FIDString>(unknownClass),
                                      reinterpret_cast<FIDString>(IComponent::iid.toTUID()), &none),
              kNoInterface);
    EXPECT_EQ(none, nullptr);
    // An interface the object does not have: nothing made survives.
    EXPECT_EQ(factory->createInstance(reinterpret_cast<FIDString>(kExpectedClassId),
                                      reinterpret_cast<FIDString>(IPluginFactory::iid.toTUID()), &none),
              kNoInterface);
    EXPECT_EQ(none, nullptr);

    // Making and releasing instances leaves the factory alive; only its own release below destroys
    // it.
    EXPECT_EQ(destroyed, 0);
    factory->release();
    EXPECT_EQ(destroyed, 1);
}

// A maker that makes nothing, so the factory has no effect to wrap.
AudioEffect* noEffect(audioMasterCallback) { return nullptr; }

TEST_F(FactoryFixture, AnEffectThatCannotBeMadeMakesNoObject) {
    VST3EffectMaker failing{&noEffect};
    CPluginFactory* factory = makeVST3Factory(&failing);
    void* obj = reinterpret_cast<void*>(1);
    // When the maker returns nullptr, createInstance reports kOutOfMemory rather than
    // kNoInterface, and it still clears the out pointer.
    EXPECT_EQ(factory->createInstance(reinterpret_cast<FIDString>(kExpectedClassId),
                                      reinterpret_cast<FIDString>(IComponent::iid.toTUID()), &obj),
              kOutOfMemory);
    EXPECT_EQ(obj, nullptr);
    factory->release();
}

} // namespace
