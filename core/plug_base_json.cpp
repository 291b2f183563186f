/*
 * Turns the effect's state into a JSON document and back, and moves it between hosts and the
 * effect as chunk bytes. Saving goes through stateToJSON, printJson and optional zlib compression
 * in makeChunk. getChunk keeps the result in a mutex-guarded cache, so the pointer handed to the
 * host stays valid until the next getChunk or resume. Loading goes through loadChunk, chunkText
 * and stateFromJSON, which hands a bank to readBank and a preset to presetFromJSON; both end in
 * readParametersInto, which clamps values into ProgramSlot storage. The virtual steps let a
 * subclass rewrite documents or convert old values before they are stored.
 */
#include "core/plug_base_json.h"

#include "core/chunk_codec.h"
#include "core/host_change_scope.h"
#include "core/state_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using tallowmere::JsonPtr;

PlugBaseJSON::PlugBaseJSON(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 uniqueID,
                           const ParamInfo* paramTable, VstInt32 numRows)
    : PlugBase(audioMaster, numPrograms, numParams, uniqueID, paramTable, numRows) {
    // Makes the host exchange state through getChunk and setChunk rather than through
    // per-parameter calls.
    programsAreChunks();
}

// ---- Chunks ----

std::string PlugBaseJSON::makeChunk(bool isPreset) {
    const JsonPtr document = stateToJSON(isPreset);
    // A null document means memory ran out, and the chunk is then empty.
    if (!document)
        return {};
    std::string text = tallowmere::printJson(document.get());
    text.push_back('\0'); // readers find the end of the text by it
    // The level is read once from the atomic, so the range check and compressChunk see the same
    // level even if setCompressionLevel runs meanwhile. Example: 9 compresses; 0, -1 or 10 give
    // plain text.
    const VstInt32 level = compressionLevel;
    if (level <= 0 || level > 9)
        return text;
    std::string compressed;
    // When compression fails, the plain text is returned instead, so the host still gets the
    // state.
    if (!tallowmere::compressChunk(text, level, compressed)) {
        std::fputs("bailing!\n", stderr);
        return text;
    }
    return compressed;
}

VstInt32 PlugBaseJSON::getChunk(void** data, bool isPreset) {
    // The chunk is built before the lock is taken, so printing and compression never hold
    // chunkMutex; only the move into the cache does.
    std::string chunk = makeChunk(isPreset);
    std::lock_guard lock(chunkMutex);
    chunkCache = std::move(chunk);
    // The cache owns the bytes the host reads. An empty chunk gives a null pointer and size 0.
    if (data)
        *data = chunkCache.empty() ? nullptr : chunkCache.data();
    return static_cast<VstInt32>(chunkCache.size());
}

bool PlugBaseJSON::loadChunk(const void* data, std::size_t size, bool isPreset) {
    // A state is no edit of the user's, whoever loads it: the host hears one request 42.
    tallowmere::HostChangeScope stateValues;
    // Paired with endUnreportedChange below on every path, since the function has no early return.
    beginUnreportedChange();
    bool loaded = false;
    if (const std::optional<std::string> text = tallowmere::chunkText(data, size)) {
        const JsonPtr document = stateFromJSON(*text, isPreset);
        // True only when the text parsed and the document holds something its form reads, which is
        // the same check stateFromJSON made before applying anything.
        loaded = document && tallowmere::isUsableDocument(document.get(), isPreset);
    }
    requestEngineUpdate(true);
    endUnreportedChange();
    return loaded;
}

VstInt32 PlugBaseJSON::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
    if (!data || byteSize < 0)
        return 0;
    loadChunk(data, static_cast<std::size_t>(byteSize), isPreset);
    return byteSize;
}

void PlugBaseJSON::resume() {
    {
        std::lock_guard lock(chunkMutex);
        // Swapping with an empty string releases the cached allocation, which clear() would keep.
        std::string().swap(chunkCache);
    }
    PlugBase::resume();
}

// ---- Writing ----

JsonPtr PlugBaseJSON::stateToJSON(bool isPreset) {
    JsonPtr document(cJSON_CreateObject());
    if (!document)
        return nullptr;
    // Zeroed so that a preset whose program has no slot writes an empty name.
    char name[ProgramSlot::kNameSize] = {};
    if (isPreset) {
        // curProgram is read once, so the values and the name come from the same program.
        const VstInt32 program = curProgram;
        presetToJSON(document.get(), program);
        if (const ProgramSlot* slot = programSlot(program))
            slot->getName(name, sizeof name);
        if (!cJSON_AddStringToObject(document.get(), "name", name))
            return nullptr;
        return document;
    }
    cJSON* presets = cJSON_AddArrayToObject(document.get(), "presets");
    if (!presets)
        return nullptr;
    // The loop runs until programSlot answers null, so the bank lists every program slot in index
    // order.
    for (VstInt32 p = 0; ProgramSlot* slot = programSlot(p); ++p) {
        cJSON* preset = cJSON_CreateObject();
        // Each object is attached before it is filled, so it belongs to the document from then on.
        // If attaching fails, the object is still loose and is deleted here.
        if (!preset || !cJSON_AddItemToArray(presets, preset)) {
            cJSON_Delete(preset);
            return nullptr;
        }
        presetToJSON(preset, p);
        slot->getName(name, sizeof name);
        if (!cJSON_AddStringToObject(preset, "name", name))
            return nullptr;
    }
    // Compare rows go under "ab", one object for each row from 0 to rowCount-1.
    cJSON* rows = cJSON_AddArrayToObject(document.get(), "ab");
    if (!rows)
        return nullptr;
    for (VstInt32 r = 0; r < rowCount; ++r) {
        cJSON* row = cJSON_CreateObject();
        if (!row || !cJSON_AddItemToArray(rows, row)) {
            cJSON_Delete(row);
            return nullptr;
        }
        rowToJSON(row, r);
    }
    return document;
}

namespace {

// Copies the slot's atomic values into a plain array because addParameters takes floats. A null
// slot adds no "parameters" member.
void addSlotParameters(cJSON* object, const ProgramSlot* slot) {
    if (!slot)
        return;
    std::vector<float> values(static_cast<std::size_t>(slot->size()));
    for (std::int32_t i = 0; i < slot->size(); ++i)
        values[static_cast<std::size_t>(i)] = slot->getValue(i);
    tallowmere::addParameters(object, values.data(), slot->size());
}

} // namespace

void PlugBaseJSON::presetToJSON(cJSON* object, VstInt32 program) { addSlotParameters(object, programSlot(program)); }

void PlugBaseJSON::rowToJSON(cJSON* object, VstInt32 row) { addSlotParameters(object, rowSlot(row)); }

// ---- Reading ----

JsonPtr PlugBaseJSON::stateFromJSON(std::string_view text, bool isPreset) {
    JsonPtr document = tallowmere::parseJson(text);
    // A parse failure or a non-object top level returns null before any state changes.
    if (!cJSON_IsObject(document.get()))
        return nullptr;
    // Runs before the usability check, so a subclass can rewrite an older form into one that
    // passes it.
    preprocessJSON(document.get());
    // An unusable document is still returned, but nothing has been applied from it.
    if (!tallowmere::isUsableDocument(document.get(), isPreset))
        return document;
    if (isPreset) {
        const VstInt32 program = curProgram;
        // The name is set before the values; a missing or non-string name keeps the program's
        // current name.
        if (const char* name = tallowmere::memberText(document.get(), "name"))
            setProgramNameIndexed(name, program);
        presetFromJSON(document.get(), program);
        // presetFromJSON only stores into the slot, so the program is then selected again through
        // setProgram.
        setProgram(program);
    } else {
        readBank(document.get());
    }
    return document;
}

void PlugBaseJSON::readBank(const cJSON* document) {
    loading = true;
    if (const cJSON* presets = tallowmere::memberArray(document, "presets")) {
        VstInt32 p = 0;
        // Stops at whichever runs out first, the array or the program slots. A non-object entry
        // still uses up its index: with [{...}, 5, {...}], program 1 keeps its values and the
        // third entry goes to program 2.
        for (const cJSON* preset = presets->child; preset && programSlot(p); preset = preset->next, ++p) {
            if (!cJSON_IsObject(preset))
                continue;
            if (const char* name = tallowmere::memberText(preset, "name"))
                setProgramNameIndexed(name, p);
            presetFromJSON(preset, p);
        }
        // Selects the current program again, since its slot may have just changed.
        setProgram(curProgram);
        loading = true;
    }
    if (const cJSON* rows = tallowmere::memberArray(document, "ab")) {
        VstInt32 r = 0;
        // Rows pair the same way: the r-th entry of "ab" fills row r, non-objects are skipped but
        // counted, and entries past rowCount are ignored.
        for (const cJSON* row = rows->child; row && r < rowCount; row = row->next, ++r) {
            if (cJSON_IsObject(row))
                rowFromJSON(row, r);
        }
    } else {
        // Banks without compare rows: every row starts as the state just loaded.
        for (VstInt32 r = 0; r < rowCount; ++r)
            storeRow(r);
    }
    loading = false;
}

void PlugBaseJSON::readParametersInto(const cJSON* object, ProgramSlot* slot) {
    if (!slot)
        return;
    // The conversion may turn a finite value non-finite, and such a value is skipped. Otherwise
    // the value is clamped before narrowing to float, so 1.7 is stored as 1.0 and -0.2 as 0.0.
    tallowmere::readParameters(object, slot->size(), [&](std::int32_t index, double value) {
        value = convertLoadedValue(index, value);
        if (std::isfinite(value))
            slot->setValue(index, static_cast<float>(std::clamp(value, 0.0, 1.0)));
    });
}

void PlugBaseJSON::presetFromJSON(const cJSON* object, VstInt32 program) {
    readParametersInto(object, programSlot(program));
}

void PlugBaseJSON::rowFromJSON(const cJSON* object, VstInt32 row) { readParametersInto(object, rowSlot(row)); }

void PlugBaseJSON::preprocessJSON(cJSON* document) {}

double PlugBaseJSON::convertLoadedValue(VstInt32 index, double value) { return value; }

// Stored unchecked. makeChunk treats anything outside 1..9 as plain text, so 12 also gives
// uncompressed chunks.
void PlugBaseJSON::setCompressionLevel(VstInt32 level) { compressionLevel = level; }
