/*
 * Writes a voxelised model as an HDF5 file plus an XDMF descriptor that points into it. The grid
 * and array sizes are checked first; then attributes, coordinates and arrays go into a temporary
 * file, which is closed and committed to the requested path before the descriptor is built. Both
 * outputs take their dimensions from the same coordinate lists, so a dataset renamed or reshaped
 * in the writer has to be changed in the descriptor as well. An empty text means success, and a
 * failure comes back as a message.
 */
#include "h5model.h"

#include <hdf5.h>

#include <sstream>

#include "atomicfile.h"
#include "h5dump.h"
#include "h5write.h"

namespace {

std::string descriptor(const ModelVoxels& v, const std::string& h5Name)
{
    const std::size_t n[3] = {v.coords[0].size(), v.coords[1].size(), v.coords[2].size()};
    auto dims = [](std::size_t a, std::size_t b, std::size_t c) {
        return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    };
    // XDMF lists the slowest axis first, so the sizes appear reversed: 4, 3 and 2 nodes along x, y
    // and z give "2 3 4" for nodes and "1 2 3" for cells. The unsigned subtraction relies on the
    // minimum of two nodes per axis that writeModelFile has already checked.
    const std::string nodes = dims(n[2], n[1], n[0]);
    const std::string cells = dims(n[2] - 1, n[1] - 1, n[0] - 1);
    const std::string file = xmlEscape(h5Name);
    std::ostringstream s;
    s << "<?xml version=\"1.0\" ?>\n<!DOCTYPE Xdmf SYSTEM \"Xdmf.dtd\" []>\n<Xdmf Version=\"2.0\">\n <Domain>\n"
      << "  <Grid Name=\"model\" GridType=\"Uniform\">\n"
      << "   <Topology TopologyType=\"3DRectMesh\" Dimensions=\"" << nodes << "\"/>\n"
      << "   <Geometry GeometryType=\"VXVYVZ\">\n";
    const char* axes[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a)
        s << "    <DataItem Dimensions=\"" << n[a] << "\" NumberType=\"Float\" Precision=\"8\" Format=\"HDF\">" << file
          << ":/" << axes[a] << "</DataItem>\n";
    s << "   </Geometry>\n";
    // The cell flag selects the centring and the dimensions together. Type and precision must
    // agree with what writeModelFile stores: 4-byte floats for eps_r and sigma, 1-byte integers
    // for the masks.
    const struct {
        const char* name;
        bool cell;
        const char* type;
        int precision;
    } fields[4] = {{"eps_r", true, "Float", 4}, {"sigma", true, "Float", 4}, {"metal", false, "UChar", 1},
                   {"ports", false, "UChar", 1}};
    s << "   <Attribute Name=\"metal_edges\" AttributeType=\"Vector\" Center=\"Node\">\n    <DataItem Dimensions=\""
      << nodes << " 3\" NumberType=\"UChar\" Precision=\"1\" Format=\"HDF\">" << file
      << ":/metal_edges</DataItem>\n   </Attribute>\n";
    for (const auto& f : fields)
        s << "   <Attribute Name=\"" << f.name << "\" AttributeType=\"Scalar\" Center=\"" << (f.cell ? "Cell" : "Node")
          << "\">\n    <DataItem Dimensions=\"" << (f.cell ? cells : nodes) << "\" NumberType=\"" << f.type
          << "\" Precision=\"" << f.precision << "\" Format=\"HDF\">" << file << ":/" << f.name
          << "</DataItem>\n   </Attribute>\n";
    s << "  </Grid>\n </Domain>\n</Xdmf>\n";
    return s.str();
}

} // namespace

std::size_t ModelVoxels::cells() const
{
    // An axis with no node or a single one contributes 0, which avoids an unsigned wrap-around; 4,
    // 3 and 2 nodes give 3 * 2 * 1 = 6 cells.
    std::size_t c = 1;
    for (const auto& l : coords)
        c *= l.size() > 1 ? l.size() - 1 : 0;
    return c;
}

std::string writeModelFile(const std::string& path, const ModelVoxels& v)
{
    for (const auto& l : v.coords)
        if (l.size() < 2)
            return "the model has fewer than two nodes on an axis";
    // The arrays are handed on below as bare pointers with separately built dimensions, so a short
    // one would be read past its end.
    if (v.metal.size() != v.nodes() || v.metalEdges.size() != 3 * v.nodes() || v.ports.size() != v.nodes() || v.epsR.size() != v.cells() ||
        v.sigma.size() != v.cells())
        return "the model arrays do not match its grid";
    silenceHdf5();
    AtomicFile output;
    std::string err;
    if (!output.open(path, err))
        return "cannot create '" + path + "': " + err;
    output.closeStream();
    const hid_t file = H5Fcreate(output.writePath().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (file < 0) {
        output.discard();
        return "cannot create the HDF5 file '" + path + "'";
    }
    const int32_t normal = -1;
    const uint32_t origin[3] = {0, 0, 0};
    const uint32_t first[3] = {v.meshFirst[0], v.meshFirst[1], v.meshFirst[2]};
    const uint32_t last[3] = {v.meshLast[0], v.meshLast[1], v.meshLast[2]};
    bool ok = putStringAttribute(file, "quantity", "model") && putStringAttribute(file, "domain", "none") &&
              putNumberAttribute(file, "normal", H5T_NATIVE_INT32, H5T_STD_I32LE, &normal, 1) &&
              putNumberAttribute(file, "origin_index", H5T_NATIVE_UINT32, H5T_STD_U32LE, origin, 3) &&
              putNumberAttribute(file, "mesh_first", H5T_NATIVE_UINT32, H5T_STD_U32LE, first, 3) &&
              putNumberAttribute(file, "mesh_last", H5T_NATIVE_UINT32, H5T_STD_U32LE, last, 3);
    const char* axes[3] = {"/x", "/y", "/z"};
    for (int k = 0; k < 3 && ok; ++k)
        ok = putSimple(file, axes[k], H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE, {hsize_t(v.coords[k].size())},
                      v.coords[k].data(), "m");
    const std::vector<hsize_t> nodes = {v.coords[2].size(), v.coords[1].size(), v.coords[0].size()};
    const std::vector<hsize_t> cells = {nodes[0] - 1, nodes[1] - 1, nodes[2] - 1};
    ok = ok && putSimple(file, "/metal", H5T_NATIVE_UINT8, H5T_STD_U8LE, nodes, v.metal.data(), nullptr) &&
         putSimple(file, "/metal_edges", H5T_NATIVE_UINT8, H5T_STD_U8LE, {nodes[0], nodes[1], nodes[2], 3},
                  v.metalEdges.data(), nullptr) &&
         putSimple(file, "/ports", H5T_NATIVE_UINT8, H5T_STD_U8LE, nodes, v.ports.data(), nullptr) &&
         putSimple(file, "/eps_r", H5T_NATIVE_FLOAT, H5T_IEEE_F32LE, cells, v.epsR.data(), nullptr) &&
         putSimple(file, "/sigma", H5T_NATIVE_FLOAT, H5T_IEEE_F32LE, cells, v.sigma.data(), "S/m");
    // The close stands before "&& ok" so that it also runs after a failed write. Its own result
    // counts too, since closing can flush data that was still buffered.
    ok = H5Fclose(file) >= 0 && ok;
    if (!ok) {
        output.discard();
        return "cannot write '" + path + "'";
    }
    if (!output.commit(err))
        return err;
    // Comes last so that the descriptor is written after the file it names is in place. It refers
    // to that file by base name, which keeps the pair valid when both are moved together.
    if (!writeFileAtomically(xdmfPathFor(path), descriptor(v, baseName(path)), err))
        return err;
    return {};
}
