#!/usr/bin/env bash
# Builds the stage's initramfs: a static busybox, the modules that mount the
# host's root over virtio-9p (in the order modprobe gives), /init and its settings.
#   make-initramfs.sh KERNEL_ROOT KERNEL_VERSION STAGE_ENV OUTPUT
set -euo pipefail
kernel_root="$1" kernel_version="$2" stage_env="$3" output="$4"
here="$(cd "$(dirname "$0")" && pwd)"

staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging"/{bin,dev,proc,sys,mnt/root,modules}
cp /bin/busybox "$staging/bin/busybox"
cp "$here/initramfs-init.sh" "$staging/init"
chmod 755 "$staging/init"
cp "$stage_env" "$staging/stage.env"

for wanted in virtio_pci 9pnet_virtio 9p; do
    modprobe -d "$kernel_root" -S "$kernel_version" --show-depends "$wanted"
done | awk '$1 == "insmod" && !seen[$2]++ { print $2 }' > "$staging/modules/list"
while read -r module; do
    cp "$module" "$staging/modules/"
    basename "$module" >> "$staging/modules/order"
done < "$staging/modules/list"
rm "$staging/modules/list"

(cd "$staging" && find . | busybox cpio -o -H newc --quiet) | gzip -1 > "$output"
