// Public face of the asset generator: every embedded asset by id, and the
// contact sheet. Pure functions of fixed seeds: same bytes on every run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

using Bytes = std::vector<uint8_t>;

// Every id of the asset table, ascending.
const std::vector<int>& AssetIds();

// All assets, id -> file bytes.
std::map<int, Bytes> GenerateAllAssets();

// One asset; empty for an id outside the table.
Bytes GenerateAsset(int id);

// Seabed height of mesh 140 at (x, z): the surface of its triangles.
float SeabedHeight(float x, float z);

// Icon 101 of the Windows program as an .ico file: 256 (PNG), 48, 32 and
// 16 pixel images of one picture; empty on failure.
Bytes MakeIconFile();

// PNG contact sheet of every texture and every mesh; empty on failure.
Bytes MakeContactSheet();

}  // namespace assetgen
