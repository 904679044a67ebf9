// What a file the user gives is as a CD for the installer: an ISO 9660
// image (its primary volume descriptor) and whether its root holds the
// \KELDINST folder the installer copies from.

const SECTOR = 2048;
const FIRST_DESCRIPTOR = 16;
const DIRECTORY_FLAG = 0x02;

function u32(bytes, at) {
  return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}

// The primary volume descriptor's offset in the image, or -1.
function primaryDescriptor(bytes) {
  for (let sector = FIRST_DESCRIPTOR; (sector + 1) * SECTOR <= bytes.length; sector++) {
    const at = sector * SECTOR;
    const id = String.fromCharCode(...bytes.subarray(at + 1, at + 6));
    if (id !== "CD001") return -1;
    if (bytes[at] === 1) return at;
    if (bytes[at] === 255) return -1; // the set's terminator
  }
  return -1;
}

// The names of the root directory's subdirectories (upper case), or null
// when the root's records run past the image.
function rootFolders(bytes, pvd) {
  const root = pvd + 156;
  const start = u32(bytes, root + 2) * SECTOR;
  const length = u32(bytes, root + 10);
  if (start + length > bytes.length) return null;
  const names = [];
  for (let at = start; at < start + length; ) {
    const size = bytes[at];
    if (size === 0) {
      // No record crosses a sector: the rest of this one is padding.
      at = (Math.floor((at - start) / SECTOR) + 1) * SECTOR + start;
      continue;
    }
    if (size < 34 || at + size > start + length) return null;
    const nameLength = bytes[at + 32];
    const name = String.fromCharCode(...bytes.subarray(at + 33, at + 33 + nameLength));
    if (bytes[at + 25] & DIRECTORY_FLAG) names.push(name.toUpperCase());
    at += size;
  }
  return names;
}

// "ok", "no image" (no ISO 9660 volume) or "no folder" (no \KELDINST).
export function examineDisc(bytes) {
  const pvd = primaryDescriptor(bytes);
  if (pvd < 0) return "no image";
  const folders = rootFolders(bytes, pvd);
  if (folders === null) return "no image";
  return folders.includes("KELDINST") ? "ok" : "no folder";
}
