#pragma once
// Writing pieces shared by the HDF5 files of fdtdsim (field dumps, result
// files, the preview model) and the text of their XDMF descriptors. Inside
// the io layer only: it needs the HDF5 headers.
#include <hdf5.h>

#include <string>
#include <vector>

// The library's error stack stays quiet on this thread; our messages say
// what went wrong instead.
void silenceHdf5();

// Variable-length UTF-8, so that h5py hands them out as text.
bool putStringAttribute(hid_t object, const char* name, const std::string& value);
// One value (count 1, a scalar) or a list of count values.
bool putNumberAttribute(hid_t object, const char* name, hid_t memType, hid_t fileType, const void* values,
                        hsize_t count);
// Creates and fills one dataset (and its group, "/Q" of "/Q/000000");
// returns its id (to add attributes) or -1. No creation times are stored,
// so the same values give the same file bytes.
hid_t putDataset(hid_t file, const std::string& name, hid_t memType, hid_t fileType, const std::vector<hsize_t>& dims,
                 const void* data);
// The same, closed at once, with a "units" attribute unless units is null.
bool putSimple(hid_t file, const std::string& name, hid_t memType, hid_t fileType, const std::vector<hsize_t>& dims,
               const void* data, const char* units);

std::string xmlEscape(const std::string& s);
// The file name of a path: an XDMF descriptor names its HDF5 file relative
// to itself.
std::string baseName(const std::string& path);
