#!/bin/bash
# Text becomes a path, and a path text, only in the platform layer (platform/path_text.h): a path
# built from a narrow string outside it takes the text in the ANSI code page on Windows, and "año"
# then names another file. Lists every line of the C++ sources under the folders given that
# builds a path from text, or text from a path, by itself, and fails when there is one. Comments
# are not looked at.
#
# usage: narrow_paths.sh FOLDER...   (each FOLDER's own platform/ is left out)
#
# What is looked for:
#   std::filesystem::path(x), fs::path{x}, fs::path p(x)  a path built from an expression (a
#                                                           string literal or nothing is allowed)
#   u8path(...)                                             the deprecated UTF-8 constructor
#   .string() .u8string() .wstring() .generic_string()...   a path's own text
#   toStdU16String() toStdWString() fromStdU16String(...)   the UTF-16 texts Qt trades paths in
set -u

construct='(std::)?(filesystem|fs)::path[[:space:]]*[({][[:space:]]*[^[:space:])}"]'
declared='(std::)?(filesystem|fs)::path[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*[({][[:space:]]*[^[:space:])}"]'
others='u8path[[:space:]]*\(|\.(generic_)?(u8|u16|u32|w)?string[[:space:]]*\(\)|toStd(U16|W)String[[:space:]]*\(|fromStd(U16|W)String[[:space:]]*\('
# A wide or UTF-8 string literal is no text of the program's; a parameter list ("Type name") makes
# the declared form a function.
wide_literal='[({][[:space:]]*(L|u8|u|U)"'
parameters='[({][[:space:]]*(const[[:space:]]+)?[A-Za-z_][A-Za-z0-9_:<>]*[[:space:]&*]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*[,)=]'

lines_of() { # file: the lines of the file that build a path from text by themselves
    sed -e 's://.*$::' "$1" |
        awk -v c="$construct" -v d="$declared" -v o="$others" -v w="$wide_literal" -v p="$parameters" '
            ($0 ~ c || $0 ~ o || ($0 ~ d && $0 !~ p)) && $0 !~ w { print NR ":" $0 }'
}

found=0
for folder in "$@"; do
    while IFS= read -r -d '' file; do
        hits=$(lines_of "$file")
        if [ -n "$hits" ]; then
            found=1
            while IFS= read -r hit; do
                echo "$file:$hit"
            done <<<"$hits"
        fi
    done < <(find "$folder" -path "$folder/platform" -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
        -print0 | sort -z)
done

if [ "$found" = 1 ]; then
    echo "Rutas hechas de texto (o texto de rutas) fuera de src/platform: use platform::pathFromText" \
        "y platform::pathText (platform/path_text.h)." >&2
    exit 1
fi
exit 0
