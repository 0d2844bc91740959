#!/bin/sh
# The demo's disk images read back with the tools that made them (mtools, xorriso): each
# image holds exactly the files of the folder it came from, byte for byte, under the same 8.3
# names, on a real floppy's size with its label; made again from copies of the folders (newer
# files) they come out byte-identical; and a set too large for its floppies is refused with
# the sizes before any image is written.
#
#   check_disk_images.sh DISK_IMAGES DISKS EPOCH SCRATCH
set -eu
tool=$1 disks=$2 epoch=$3 scratch=$4
failures=0
fail() {
    printf '%s\n' "FAILED: $*" >&2
    failures=$((failures + 1))
}
names() { (cd "$1" && LC_ALL=C ls -1); }
export TZ=UTC0 MTOOLS_NO_VFAT=1
rm -rf "$scratch"
mkdir -p "$scratch"

# Every floppy folder, its image; no image without a folder.
count=0
set_format=none
for folder in "$disks"/floppy[0-9]*; do
    [ -d "$folder" ] || continue
    count=$((count + 1))
done
[ "$count" -ge 3 ] || fail "the demo has $count floppy folders, not three or more"
[ ! -e "$disks/floppy$((count + 1)).img" ] || fail "an image floppy$((count + 1)).img without a folder"
for number in $(seq "$count"); do
    folder=$disks/floppy$number image=$disks/floppy$number.img
    [ -f "$image" ] || { fail "$image is missing"; continue; }
    case $(stat -c %s "$image") in
    368640) format=360K ;;
    737280) format=720K ;;
    1228800) format=1.2M ;;
    1474560) format=1.44M ;;
    2949120) format=2.88M ;;
    *) format=none; fail "$image: $(stat -c %s "$image") bytes, no floppy's size" ;;
    esac
    [ "$number" -eq 1 ] && set_format=$format
    [ "$format" = "$set_format" ] || fail "$image is a $format floppy, disk 1 a $set_format floppy"
    mdir -i "$image" :: | grep -q "Volume in drive : is NORVO DISK$number\$" ||
        fail "$image: not labelled NORVO DISK$number: $(mdir -i "$image" :: | head -1)"
    listed=$(mdir -b -i "$image" :: | sed 's|^::/||' | LC_ALL=C sort)
    [ "$listed" = "$(names "$folder")" ] ||
        fail "$image holds $(echo $listed), its folder $(echo $(names "$folder"))"
    for name in $(names "$folder"); do
        if ! mcopy -n -i "$image" "::/$name" "$scratch/$name" 2>/dev/null ||
            ! cmp -s "$scratch/$name" "$folder/$name"; then
            fail "$image: $name differs from $folder/$name"
        fi
        rm -f "$scratch/$name"
    done
done

# The CD: level-1 names as they are in the folder (no version suffix, no other name).
iso=$disks/cd.iso
if [ -f "$iso" ]; then
    listed=$(xorriso -indev "$iso" -rockridge off -find / -type f 2>/dev/null |
        sed "s|^'/||; s|'\$||" | LC_ALL=C sort)
    [ "$listed" = "$(names "$disks/cd")" ] ||
        fail "$iso holds $(echo $listed), its folder $(echo $(names "$disks/cd"))"
    xorriso -indev "$iso" -pvd_info 2>/dev/null | grep -q '^Volume Id *: NORVO$' ||
        fail "$iso: its volume id is not NORVO"
    mkdir -p "$scratch/cd"
    xorriso -osirrox on -indev "$iso" -rockridge off -extract / "$scratch/cd" >/dev/null 2>&1 ||
        fail "$iso: xorriso cannot extract it"
    for name in $(names "$disks/cd"); do
        cmp -s "$scratch/cd/$name" "$disks/cd/$name" || fail "$iso: $name differs from its folder's"
    done
    chmod -R u+w "$scratch/cd"
else
    fail "$iso is missing"
fi

# Made again from copies of the folders, whose files are newer than the release: the same
# bytes.
folders=""
for number in $(seq "$count"); do
    cp -r "$disks/floppy$number" "$scratch/floppy$number"
    folders="$folders $scratch/floppy$number"
done
cp -r "$disks/cd" "$scratch/cd-again"
SOURCE_DATE_EPOCH=$epoch "$tool" floppies NORVO "$set_format" "$scratch/again" $folders >/dev/null
SOURCE_DATE_EPOCH=$epoch "$tool" cd NORVO "$scratch/again.iso" "$scratch/cd-again" >/dev/null
for number in $(seq "$count"); do
    cmp -s "$scratch/again$number.img" "$disks/floppy$number.img" ||
        fail "floppy$number.img made again differs"
done
cmp -s "$scratch/again.iso" "$iso" || fail "cd.iso made again differs"

# Too large for its floppies: refused with the sizes, and no image of the set written, not
# even of the disks that fit.
mkdir -p "$scratch/fits" "$scratch/too-large"
head -c 1000 /dev/zero >"$scratch/fits/SETUP.I01"
head -c 1457665 /dev/zero >"$scratch/too-large/SETUP.IRF"
for size in 1.44M 1.44m; do
    if "$tool" floppies NORVO "$size" "$scratch/refused" "$scratch/fits" "$scratch/too-large" \
        >/dev/null 2>"$scratch/refused.log"; then
        fail "a set too large for $size floppies was not refused"
    fi
    if ! grep -q "disk 2 .* takes 1458176 bytes in clusters of 512 for 1 files; a 1.44M floppy holds 1457664 bytes" \
        "$scratch/refused.log" || grep -q "disk 1" "$scratch/refused.log"; then
        fail "the refusal does not give the sizes: $(cat "$scratch/refused.log")"
    fi
    if ls "$scratch" | grep -q '^refused.*\.img$'; then
        fail "an image of a refused set was written"
    fi
done
# A name that is not 8.3 in capitals would reach the setup under another name.
mkdir -p "$scratch/long"
echo x >"$scratch/long/Setup.exe"
if "$tool" cd NORVO "$scratch/long.iso" "$scratch/long" >/dev/null 2>&1; then
    fail "a name in lower case went onto a CD"
fi
[ ! -e "$scratch/long.iso" ] || fail "a refused CD image was written"

rm -rf "$scratch"
[ "$failures" -eq 0 ] || exit 1
echo "disk images of $count floppies and a CD read back whole"
