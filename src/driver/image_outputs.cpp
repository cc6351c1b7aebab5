/*
 * Names, opens, fills and closes the output files of one viable image, with one function for each
 * mode. The current name lives in outputs->output_name, which open_output replaces when the user
 * types another. The second file of a pair is therefore named after the first as it opened, and
 * the caller can read the last name afterwards.
 */
#include "image_outputs.h"

#include "output_files.h"
#include "terrain_writer.h"

void write_wavefront_outputs(ImageOutputs* outputs, const TerrainOptions& options,
                             OutputMode* mode)
{
    std::string& name = outputs->output_name;
    name = numbered_name(*outputs->base_name, outputs->index, ".obj");
    FILE* geometry = open_output(outputs->input, &name, "wt", "\nOutput filename? (.obj)\t", mode);
    // Kept as a copy because output_name is reused for the material file, while close_output still
    // needs this name.
    const std::string geometry_name = name;

    name = second_output_name(name, ".obj", ".mtl");
    FILE* material =
        open_output(outputs->input, &name, "wb", "\nOutput material file? (.mtl)\t", mode);

    std::fputs("# Sorvakel\n", geometry);
    std::fputs(CREDIT_LINE, geometry);
    std::fputs("mtllib ", geometry);
    // The material file has to be open by now, since a name typed at its prompt is the one to
    // write here.
    std::fputs(name.c_str(), geometry);
    std::fputs("\n", geometry);
    write_obj_terrain(outputs->input, geometry, material, outputs->entry, &options);

    close_output(material, name);
    close_output(geometry, geometry_name);
}

void write_display_list_outputs(ImageOutputs* outputs, OutputMode* mode)
{
    std::string& name = outputs->output_name;
    name = numbered_name(*outputs->base_name, outputs->index, ".DL");
    FILE* display_list =
        open_output(outputs->input, &name, "wb", "\nOutput display list? (.DL)\t", mode);
    const std::string display_list_name = name;

    // A typed "a.bin" holds no ".DL", so its table becomes "a.bin.pin".
    name = second_output_name(name, ".DL", ".pin");
    FILE* point_table =
        open_output(outputs->input, &name, "wb", "\nOutput point table? (.pin)\t", mode);

    close_output(point_table, name);
    close_output(display_list, display_list_name);
}

void write_source_outputs(ImageOutputs* outputs, OutputMode* mode)
{
    std::string& name = outputs->output_name;
    name = numbered_name(*outputs->base_name, outputs->index, ".h");
    FILE* source = open_output(outputs->input, &name, "wt", "\nOutput filename? (.h)\t", mode);
    close_output(source, name);
}
