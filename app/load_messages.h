#pragma once

#include <QString>

#include "core/frame_reader.h"
#include "io/ground_truth.h"

// Why a frame was refused, in the window's language, naming the file as the user chose it.
// The command-line tools keep the verdict's own English reason.
QString RussianReason(const stereoprobe::FrameVerdict& verdict, const QString& fileName);

// Why a ground truth was refused, in the window's language, naming the file as the user chose it
// (or as the scene holds it).
QString RussianTruthReason(const stereoprobe::io::TruthLoad& load, const QString& fileName);
