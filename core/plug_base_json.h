#pragma once
// The effect base with its state as JSON: the bank (16 programs with names, the compare rows) or
// the current program as a document, printed as indented text and handed to hosts as the
// effect's chunk, "ZIP " + zlib when compression is on. Bank files (".vxb") hold the same bytes.
//
// Reading is defensive: member names of the document match without regard to letter case,
// parameter names exactly; wrong types, unknown names and non-finite numbers are skipped, values
// are clamped to 0..1, only the parameters themselves are written. A chunk that cannot be read
// whole (damaged stream, text that does not parse, nothing the form can use) changes nothing.
//
// State is saved and loaded from the host's or the editor's thread, never the audio thread;
// parameters may be automated on other threads meanwhile (every value is atomic).
#include "core/json_writer.h"
#include "core/plug_base.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

class PlugBaseJSON : public PlugBase {
public:
    // As PlugBase; also marks programs as chunks.
    PlugBaseJSON(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 uniqueID,
                 const ParamInfo* paramTable, VstInt32 numRows);

    // The state's bytes, kept by the effect until the next getChunk, resume or destruction.
    VstInt32 getChunk(void** data, bool isPreset = false) override;
    // Loads a chunk; answers byteSize whether or not it could be read (0 for null data or a
    // negative size), as hosts expect. loadChunk says whether it was.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;
    // Releases the cached chunk, then as PlugBase.
    void resume() override;

    // The chunk bytes of the current state, owned by the caller: what the editor writes to bank
    // files and the default bank (no shared cache involved).
    std::string makeChunk(bool isPreset);
    // Loads chunk bytes; true when they were read and applied, false (state untouched) when not.
    bool loadChunk(const void* data, std::size_t size, bool isPreset);

    // ---- Operations added by this base, in their table order ----

    // The bank or preset document of the current state; null when memory ran out.
    virtual tallowmere::JsonPtr stateToJSON(bool isPreset);
    // Applies a document's text. Null, with nothing changed, when the text is no JSON object;
    // otherwise the document (which changed nothing when it held nothing its form can use).
    virtual tallowmere::JsonPtr stateFromJSON(std::string_view text, bool isPreset);
    // "parameters" of program p or compare row r into `object`.
    virtual void presetToJSON(cJSON* object, VstInt32 program);
    virtual void rowToJSON(cJSON* object, VstInt32 row);
    // The "parameters" of `object` into program p's or row r's stored values (not applied).
    virtual void presetFromJSON(const cJSON* object, VstInt32 program);
    virtual void rowFromJSON(const cJSON* object, VstInt32 row);
    // A subclass may rewrite a parsed document before it is read; nothing here.
    virtual void preprocessJSON(cJSON* document);
    // A subclass may convert values of older documents; unchanged here. The result is then
    // clamped to 0..1 (skipped when not finite).
    virtual double convertLoadedValue(VstInt32 index, double value);
    // zlib level of the chunks, 1..9; 0 or less gives plain text.
    virtual void setCompressionLevel(VstInt32 level);

protected:
    std::atomic<VstInt32> compressionLevel{9};

private:
    void readParametersInto(const cJSON* object, ProgramSlot* slot);
    void readBank(const cJSON* document);

    std::mutex chunkMutex;
    std::string chunkCache; // guarded by chunkMutex
};
