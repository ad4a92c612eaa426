/*
 * Maps numeric message ids to texts held in one constant table, and hands out pointers into that
 * table, which stay valid for the whole run and must not be freed.
 */
#include "resources/strings.h"

namespace resources {
namespace {

constexpr StringEntry kStrings[] = {
    {IDS_TITLE, "Marevia 3D Screensaver"},
    {IDS_ERR_GENERIC, "Si e verificato un problema con questo screen saver."},
    {IDS_ERR_NODIRECT3D,
     "Direct3D 8.0 forse non e stato inizializzato. Installa l’ultima versione di DirectX."},
    {IDS_ERR_INITFAILED, "Impossibile inizializzare screen saver."},
    {IDS_ERR_CREATEDEVICE, "Impossibile creare device Direct3D."},
    {IDS_ERR_NOCOMPATIBLEDEVICE, "Impossibile trovare dispositivi compatibili con Direct3D."},
    {IDS_ERR_NOHARDWAREDEVICE, "Non sono stati trovati dispositivi Direct3D."},
    {IDS_ERR_HALNOTCOMPATIBLE,
     "Questo screen saver richiede funzionalita che non sono disponibili sul tuo hardware."},
    {IDS_ERR_NOHALTHISMODE,
     "Questo screen saver richiede funzionalita che non sono disponibili sul tuo hardware con "
     "le correnti impostazioni di visualizzazione desktop."},
    {IDS_ERR_MEDIANOTFOUND, "Impossibile caricare file richiesti."},
    {IDS_ERR_RESETFAILED, "Impossibile resettare dispositivo Direct3D."},
    {IDS_ERR_OUTOFMEMORY, "Non abbastanza memoria."},
    {IDS_ERR_OUTOFVIDEOMEMORY, "Non abbastanza memoria video."},
    {IDS_ERR_NOPREVIEW, "Preview non disponibile"},
};

}  // namespace

// Scans from the top and returns the first match, so a repeated id would hide the later entry.
// Looking up 2112 passes thirteen entries before the last one matches.
const char* FindString(uint32_t id) {
  for (const StringEntry& e : kStrings)
    if (e.id == id) return e.text;
  return nullptr;
}

// The size is computed from the array, 14 entries now, so it follows the table when one is added.
// count must point to a writable int.
const StringEntry* StringTable(int* count) {
  *count = int(sizeof kStrings / sizeof kStrings[0]);
  return kStrings;
}

}  // namespace resources
