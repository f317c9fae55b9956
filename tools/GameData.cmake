# The build step that makes the sample game in data/. Each generator reads its description
# in the repo and writes only files whose bytes change; a stamp in the build folder makes
# the step run again only when its tool or its description changed. The files written are
# listed in .gitignore; data/README.txt says what each one is.
set(KORVEL_DATA_DIR ${CMAKE_SOURCE_DIR}/data)
set(KORVEL_STAMP_DIR ${CMAKE_BINARY_DIR}/gamedata)
file(MAKE_DIRECTORY ${KORVEL_STAMP_DIR})
set(KORVEL_DATA_STAMPS "")

# korvel_generate(name tool description [OUTDIR folder] [DEPENDS files...]): runs
# `tool description folder` (folder: data/ unless given) whenever the tool or the files
# change.
function(korvel_generate name tool description)
  cmake_parse_arguments(PARSE_ARGV 3 gen "" "OUTDIR" "DEPENDS")
  if(NOT gen_OUTDIR)
    set(gen_OUTDIR ${KORVEL_DATA_DIR})
  endif()
  set(stamp ${KORVEL_STAMP_DIR}/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${tool} ${description} ${gen_OUTDIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${tool} ${description} ${gen_DEPENDS}
    COMMENT "Making the sample game's ${name}"
    VERBATIM)
  set(KORVEL_DATA_STAMPS ${KORVEL_DATA_STAMPS} ${stamp} PARENT_SCOPE)
endfunction()

# korvel_pack(archive folder DEPENDS files...): data/<archive> built by the ezd tool from
# every file below folder.
function(korvel_pack archive folder)
  cmake_parse_arguments(PARSE_ARGV 2 pack "" "" "DEPENDS")
  add_custom_command(OUTPUT ${KORVEL_DATA_DIR}/${archive}
    COMMAND ezd build ${KORVEL_DATA_DIR}/${archive}.part ${folder}
    COMMAND ${CMAKE_COMMAND} -E rename ${KORVEL_DATA_DIR}/${archive}.part ${KORVEL_DATA_DIR}/${archive}
    DEPENDS ezd ${pack_DEPENDS}
    COMMENT "Packing ${archive}"
    VERBATIM)
  set(KORVEL_DATA_STAMPS ${KORVEL_DATA_STAMPS} ${KORVEL_DATA_DIR}/${archive} PARENT_SCOPE)
endfunction()

korvel_generate(meshes meshgen ${CMAKE_CURRENT_SOURCE_DIR}/meshgen/Meshes.txt
                DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/eza/Figures.txt)
korvel_generate(textures texgen ${CMAKE_CURRENT_SOURCE_DIR}/texgen/Textures.txt)
korvel_generate(fonts fontgen ${CMAKE_CURRENT_SOURCE_DIR}/fontgen/Fonts.txt)
korvel_generate(level levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/Level.txt
                DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/eza/Figures.txt)
korvel_generate(marks markgen ${CMAKE_CURRENT_SOURCE_DIR}/markgen/Marks.txt)
korvel_generate(surfaces growsurface ${CMAKE_CURRENT_SOURCE_DIR}/growsurface/Surfaces.txt)
# The sample menu's text windows, a level of its own.
korvel_generate(menu levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/Menu.txt)
# The sample menu's interface planes, meshes and face composer, reached by "map menu".
korvel_generate(menulevel levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/MenuLevel.txt)
# The level the sample scripts play on, reached by "map play".
korvel_generate(playlevel levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/PlayLevel.txt)
# The policemen's level, reached by "map police", with the kit they share and its probe.
korvel_generate(policelevel levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/PoliceLevel.txt
                DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/eza/Figures.txt ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/PoliceKit.txt)
# The gunmen's level, reached by "map gunmen": the pistol policeman, the zombie and the
# SWAT, with their kits and its probe.
korvel_generate(gunmenlevel levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/GunmenLevel.txt
                DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/eza/Figures.txt ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/PoliceKit.txt
                        ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/ZombieKit.txt
                        ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/SwatKit.txt)
# The hero, one include the levels it plays take: its figure's bones and the FreeWalk
# state tables of its arms and its HUD face.
korvel_generate(hero levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/Hero.txt
                DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/eza/Figures.txt ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/Walks.txt
                        ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/HeroKit.txt
                        ${CMAKE_CURRENT_SOURCE_DIR}/eza/Clips.txt)
# The range level, reached by "map range": the hero with his saved arsenal, and targets.
korvel_generate(rangelevel levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/RangeLevel.txt
                DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/eza/Figures.txt ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/HeroKit.txt
                        ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/Walks.txt ${CMAKE_CURRENT_SOURCE_DIR}/eza/Clips.txt)
# The pool of effects and projectiles the play level and the family levels include.
korvel_generate(effects levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/Effects.txt
                DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/Walks.txt ${CMAKE_CURRENT_SOURCE_DIR}/eza/Clips.txt)
# The full level, reached by "map full": one of every element a scene document holds,
# the level a saved game's whole text is checked on.
korvel_generate(fulllevel levelgen ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/FullLevel.txt
                DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/eza/Figures.txt ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/HeroKit.txt
                        ${CMAKE_CURRENT_SOURCE_DIR}/levelgen/Walks.txt ${CMAKE_CURRENT_SOURCE_DIR}/eza/Clips.txt)
korvel_generate(clips eza ${CMAKE_CURRENT_SOURCE_DIR}/eza/Clips.txt)
korvel_generate(faces facetrack ${CMAKE_CURRENT_SOURCE_DIR}/facetrack/Tracks.txt)
korvel_generate(videos video ${CMAKE_CURRENT_SOURCE_DIR}/video/Videos.txt)
korvel_generate(sounds tone ${CMAKE_CURRENT_SOURCE_DIR}/tone/Sounds.txt)
korvel_generate(splines spline ${CMAKE_CURRENT_SOURCE_DIR}/spline/Splines.txt)
korvel_generate(levelpack texgen ${CMAKE_CURRENT_SOURCE_DIR}/texgen/LevelPack.txt
                OUTDIR ${KORVEL_STAMP_DIR}/levelpack)
korvel_pack(levelpack.ezd ${KORVEL_STAMP_DIR}/levelpack DEPENDS ${KORVEL_STAMP_DIR}/levelpack.stamp)
# The shader texts are written by hand in data/shaders; the renderer prefers the pack.
file(GLOB KORVEL_SHADER_FILES CONFIGURE_DEPENDS ${KORVEL_DATA_DIR}/shaders/*)
korvel_pack(shaders.ezd ${KORVEL_DATA_DIR}/shaders DEPENDS ${KORVEL_SHADER_FILES})

add_custom_target(gamedata ALL DEPENDS ${KORVEL_DATA_STAMPS})
