#pragma once
// The kit's file selector asked for a folder, and the file dialogs of the editor's own commands.
#include <filesystem>
#include <optional>
#include <string>

class CFrame;

// The folder the user chose, or nothing when the dialog was cancelled.
std::optional<std::filesystem::path> selectFolder(CFrame* frame, const char* title);
// A file to save or load with one file type (its extension, without the dot), or nothing.
std::optional<std::filesystem::path> selectFile(CFrame* frame, bool load, const char* title,
                                                const std::string& initialPath, const char* extension);
