# Sourced first by the mpirun test scripts, with their arguments: exits 77
# (skipped) when the build has no MPI (first argument --no-mpi) or mpirun
# is missing, and lets Open MPI start as root, which it refuses unless told
# that it is meant.
if [ "$1" = "--no-mpi" ]; then
  echo "fdtdsim built without MPI: skipped (Debian package libopenmpi-dev)"
  exit 77
fi
if ! command -v mpirun >/dev/null 2>&1; then
  echo "mpirun not found: skipped (Debian package openmpi-bin)"
  exit 77
fi
if [ "$(id -u)" = 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
