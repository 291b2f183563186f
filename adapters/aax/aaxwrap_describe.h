#pragma once
// What the module tells an AAX host about itself: one effect, "Tallowmere", with a mono and a
// stereo component, each usable natively and in AudioSuite, its create procedures, its page
// table and its meters.
#include "platform/aax/aax_interfaces.h"

inline constexpr char kAAXWrap_EffectID[] = "com.brindlex.Tallowmere.aax";

// Describes the effect into the collection and names the package; AAX_ERROR_NULL_OBJECT when
// the host does not supply a describe object.
AAX_Result AAXWrap_DescribeEffect(AAX_ICollection* collection);
AAX_Result AAXWrap_DescribeConfigurations(AAX_IEffectDescriptor* effect);
// The context fields, properties and render procedure of the component of that stem format.
void AAXWrap_DescribeComponent(AAX_EStemFormat stem, AAX_IComponentDescriptor* component);
