#pragma once
// The render procedure of every instance, native and AudioSuite alike: the transport into the
// effect's time record, the host's channel tables and side-chain key into the effect's pointer
// tables, one 32-bit block process, and the block's meter values.
//
// Audio thread: no lock, no allocation; the tables live on the stack.

// instancesBegin .. instancesEnd: pointers to the instances' AAXWrap_RenderContext.
void AAXWrap_RenderAudio(void* const instancesBegin[], const void* instancesEnd);
