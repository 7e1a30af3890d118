#pragma once
// The set-up side of the PML faces: the cells added outside the given mesh,
// the material that continues into them, and the hook with its profiles.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "extension.h"
#include "facecode.h"
#include "model.h"
#include "pml_profile.h"
#include "stephook.h"

class EngineSetup;
struct SetupState;
class FdtdEngine;

// Adds grading.cells cells outside every PML face, each as long as the
// outermost cell of the given mesh, and notes them in layerCells. Without a
// PML face nothing changes.
void addPmlCells(const FaceCode boundary[6], const PmlGrading& grading, std::vector<double> lines[3],
                 uint32_t layerCells[6]);

// Memory of the auxiliary fields of all PML faces of the engine's grid.
std::size_t pmlStateBytes(const FdtdEngine& engine);

// A point in an added layer moved to the middle of the outermost cell of
// the given mesh on that side, so that material reaching the face of the
// given mesh continues through the layer. Other points stay.
void intoGivenMesh(const FdtdEngine& engine, double p[3]);
// The same for a query box: lower and upper bound per axis, x1 x2 y1 y2 z1 z2.
void intoGivenMeshBox(const FdtdEngine& engine, double box[6]);

// The PML faces (code 3) with the grading of the PML line (or the default):
// their cells outside the mesh, and one PmlFaces hook with their profiles.
std::unique_ptr<SetupExtension> createPmlExtension(const Model& model, const std::vector<unsigned>& faces);
// The grading the set-up's PML extension uses; null without PML faces.
const PmlGrading* pmlGradingOf(const SetupState& state);
