#include "h5write.h"

// The library's own error stack would print to stderr on every failed call;
// our messages say what went wrong instead. The setting is per thread (the
// library is built thread-safe), and time samples are written on a thread of
// their own.
void silenceHdf5()
{
    // A file whose close failed (a full disk) stays registered, and the
    // library's clean-up at exit then crashes on it; every file is closed
    // explicitly, so that clean-up is not needed.
    static const bool noCleanUp = H5dont_atexit() >= 0;
    (void)noCleanUp;
    thread_local const bool done = [] {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

// Variable-length UTF-8, so that h5py hands them out as text.
bool putStringAttribute(hid_t object, const char* name, const std::string& value)
{
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, H5T_VARIABLE);
    H5Tset_cset(type, H5T_CSET_UTF8);
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t attr = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    const char* text = value.c_str();
    const bool ok = attr >= 0 && H5Awrite(attr, type, &text) >= 0;
    if (attr >= 0)
        H5Aclose(attr);
    H5Sclose(space);
    H5Tclose(type);
    return ok;
}

bool putNumberAttribute(hid_t object, const char* name, hid_t memType, hid_t fileType, const void* values,
                        hsize_t count)
{
    const hid_t space = count == 1 ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &count, nullptr);
    const hid_t attr = H5Acreate2(object, name, fileType, space, H5P_DEFAULT, H5P_DEFAULT);
    const bool ok = attr >= 0 && H5Awrite(attr, memType, values) >= 0;
    if (attr >= 0)
        H5Aclose(attr);
    H5Sclose(space);
    return ok;
}

// Creates and fills one dataset (and its group, "/Q" of "/Q/000000");
// returns its id (to add attributes) or -1. No creation times are stored,
// so the same fields give the same file bytes.
hid_t putDataset(hid_t file, const std::string& name, hid_t memType, hid_t fileType, const std::vector<hsize_t>& dims,
                 const void* data)
{
    const std::size_t slash = name.find_last_of('/');
    if (slash > 0 && slash != std::string::npos) {
        const std::string group = name.substr(0, slash);
        if (H5Lexists(file, group.c_str(), H5P_DEFAULT) <= 0) {
            const hid_t gcpl = H5Pcreate(H5P_GROUP_CREATE);
            H5Pset_obj_track_times(gcpl, 0);
            const hid_t g = H5Gcreate2(file, group.c_str(), H5P_DEFAULT, gcpl, H5P_DEFAULT);
            H5Pclose(gcpl);
            if (g < 0)
                return -1;
            H5Gclose(g);
        }
    }
    const hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_obj_track_times(dcpl, 0);
    const hid_t set = H5Dcreate2(file, name.c_str(), fileType, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    H5Pclose(dcpl);
    H5Sclose(space);
    if (set < 0)
        return -1;
    if (H5Dwrite(set, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0) {
        H5Dclose(set);
        return -1;
    }
    return set;
}

bool putSimple(hid_t file, const std::string& name, hid_t memType, hid_t fileType, const std::vector<hsize_t>& dims,
               const void* data, const char* units)
{
    const hid_t set = putDataset(file, name, memType, fileType, dims, data);
    if (set < 0)
        return false;
    const bool ok = !units || putStringAttribute(set, "units", units);
    H5Dclose(set);
    return ok;
}


std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
