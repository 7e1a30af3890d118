#pragma once
// What each domain face is, as the Boundary line gives it. Every face is an
// electric wall unless its code asks for more.
enum class FaceCode : int {
    electricWall = 0,
    magneticWall = 1,
    mur = 2,             // first-order Mur absorbing face (mur.h)
    pml = 3,             // convolutional PML added outside the given mesh (pml.h)
};
